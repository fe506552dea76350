/*
 * Gathers the rotation stamps of the log files in cli.dir, skipping files without one, and writes
 * the date_candidates for cli.date_word, one per line, in a single write.
 */
#include "app/commands/complete_date_command.h"

#include "app/cli/date_completion.h"
#include "app/files/log_file.h"
#include "app/output/output_sink.h"

namespace tessly::app {

void complete_date_command(const Cli& cli, OutputSink& out) {
    std::vector<std::string> stamps;
    for (const auto& file : discover_log_files(cli.dir))
        if (file.stamp) stamps.push_back(*file.stamp);
    std::string text;
    for (const auto& candidate : date_candidates(stamps, cli.date_word)) text += candidate + '\n';
    out.write(text);
}

}  // namespace tessly::app
