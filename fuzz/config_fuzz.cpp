// The monitor's configuration file (tessly/config.yaml) as any text: it is read or refused with
// the loader's own error naming the file, never with another exception, and a configuration
// that was read survives being read again from the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/error.h"
#include "app/monitor/config.h"
#include "fuzz_check.h"

using tessly::fuzz::check;
using namespace tessly::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(tessly::fuzz::text_of(data, size));
    const std::string path = "config.yaml";
    try {
        const Config config = parse_config(text, path);
        for (const Tool& tool : config.tools) (void)tool.command.find("{{uuid}}");
        check(parse_config(text, path) == config);
    } catch (const Error& e) {
        check(std::string_view(e.what()).starts_with(path + ": "));
    }
    return 0;
}
