#pragma once

#include <vector>

#include "app/files/log_file.h"

namespace tessly::app {

// The order in which a search reads the files of the log directory: oldest
// lines first, so that its output and date markers run forward in time and
// a call that crosses a rotation is folded in order.
//
//   1. files with a rotation stamp, oldest stamp first;
//   2. other files without a stamp but the active log (logrotate's
//      freeswitch.log.1, freeswitch.log.2.gz, ...), least recently modified
//      first; on equal times logrotate's numbered files first, the higher
//      number (older) first, then by name;
//   3. the active log, freeswitch.log itself, last.
std::vector<LogFile> in_scan_order(std::vector<LogFile> files);

}  // namespace tessly::app
