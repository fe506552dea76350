#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <string>

// The example configuration that is installed under share/doc/tessly/examples holds the keys
// `tessly monitor` reads, with values of their kinds; nothing in it is left to guess.
TEST(ExampleConfig, HasTheMonitorKeysWithTheirKinds) {
    const YAML::Node root =
        YAML::LoadFile(std::string(TESSLY_TEST_DATA) + "/../../packaging/examples/config.yaml");
    ASSERT_TRUE(root.IsMap());
    const YAML::Node linger = root["monitor"]["hangup_linger_seconds"];
    ASSERT_TRUE(linger.IsScalar());
    EXPECT_GT(linger.as<unsigned>(), 0u);
    const YAML::Node tools = root["tools"];
    ASSERT_TRUE(tools.IsSequence());
    ASSERT_GE(tools.size(), 1u);
    for (const auto& tool : tools) {
        ASSERT_TRUE(tool.IsMap());
        EXPECT_FALSE(tool["name"].as<std::string>().empty());
        EXPECT_NE(tool["command"].as<std::string>().find("{{uuid}}"), std::string::npos)
            << tool["command"].as<std::string>();
    }
}
