#pragma once

#include "app/cli/cli.h"

namespace tessly::app {

class OutputSink;

// `tessly tail`: the last lines of the log, then each new entry the filter matches as
// FreeSWITCH writes it, with its tracked session, until interrupted or the follower fails.
void tail_command(const Cli& cli, OutputSink& out);

}  // namespace tessly::app
