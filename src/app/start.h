#pragma once

namespace tessly::app {

// The program: sets up diagnostics, parses the command line, runs the command
// and returns the exit status.
int start(int argc, char** argv);

}  // namespace tessly::app
