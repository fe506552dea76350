#pragma once

#include "core/line_source.h"

namespace tessly::app {

// Every command reads log text through a LogSource: the parsing library's
// pull interface (see core/line_source.h), implemented here over files,
// standard input and followed files.
using LogSource = core::LineSource;
using core::Pulled;
using core::PullStatus;

}  // namespace tessly::app
