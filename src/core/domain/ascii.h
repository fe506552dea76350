#pragma once

// The ASCII helpers live in core/text/ascii.h; this name stays for the file readers, which
// include it.
#include "core/text/ascii.h"
