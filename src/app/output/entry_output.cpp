/*
 * Builds the entry sink as a TextPrinter over the given options and output, whatever format they
 * ask for.
 */
#include "app/output/entry_output.h"

#include "app/output/text_printer.h"

namespace tessly::app {

std::unique_ptr<ScanSink> entry_output(const PrintOptions& options, OutputSink& out) {
    return std::make_unique<TextPrinter>(options, out);
}

}  // namespace tessly::app
