// loggen: writes realistic, deterministic FreeSWITCH logs for tests, demos and benchmarks.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "generator.h"
#include "options.h"

namespace {

// Set only while a --follow run is in progress, so the signal handler has a generator to stop. It
// is cleared as soon as run returns.
loggen::Generator* g_running = nullptr;

extern "C" void on_signal(int) {
    // Asks the generator to stop instead of exiting the process, so run returns normally and the
    // manifest below is still written.
    if (g_running != nullptr) g_running->stop();
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = loggen::parse_options(argc, argv, error);
    if (!options) {
        // An empty error means --help was given: the usage goes to standard output with exit code
        // 0. Any other failure prints the message and usage to standard error with exit code 2.
        if (error.empty()) {
            std::fputs(loggen::kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "loggen: %s\n%s", error.c_str(), loggen::kUsage);
        return 2;
    }
    try {
        auto output = options->dir.empty() ? loggen::make_single_output(*options)
                                           : loggen::make_rotated_output(*options);
        loggen::LogWriter log;
        loggen::Generator generator(*options, log, *output);
        if (options->follow) {
            g_running = &generator;
            // Handlers are installed only for --follow, because that is the mode that runs until
            // it is interrupted. A finite run ends once its size target is reached.
            struct sigaction sa {};
            sa.sa_handler = on_signal;
            sigaction(SIGINT, &sa, nullptr);
            sigaction(SIGTERM, &sa, nullptr);
        }
        generator.run();
        g_running = nullptr;
        if (!options->manifest.empty()) {
            std::ofstream out(options->manifest, std::ios::binary | std::ios::trunc);
            out << generator.manifest();
            out.close();
            // The stream is checked after close, so a failure while flushing the buffered manifest
            // is also reported.
            if (!out) throw std::runtime_error("cannot write " + options->manifest);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "loggen: %s\n", e.what());
        return 1;
    }
    return 0;
}
