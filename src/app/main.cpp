#include <exception>
#include <iostream>

#include "app/error.h"
#include "app/start.h"

// The last catch: whatever escapes the command (a failure while setting up diagnostics or
// parsing, or while the output is finished) is reported as a fault of the program, status 1.
int main(int argc, char** argv) {
    try {
        return tessly::app::start(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << tessly::app::internal_error_message(e.what()) << '\n';
    } catch (...) {
        std::cerr << tessly::app::internal_error_message("unknown exception") << '\n';
    }
    return 1;
}
