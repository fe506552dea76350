// The two output layouts: one log file, and a rotated FreeSWITCH log directory.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "generator.h"

namespace loggen {
namespace {

namespace fs = std::filesystem;

// Per-file figures for the manifest: bytes and lines as counted by the writer, the first and last
// log timestamps, and whether the file was written through xz.
struct FileFacts {
    std::string name;
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0;
    Micros first = 0;
    Micros last = 0;
    bool xz = false;
};

// One tab-separated "file" line per output file, holding its index, name, sizes, first and last
// timestamp text, and "xz" or "plain".
std::string facts_line(int index, const FileFacts& f) {
    return "file\t" + std::to_string(index) + '\t' + f.name + '\t' + std::to_string(f.bytes) +
           '\t' + std::to_string(f.lines) + '\t' + timestamp_text(f.first) + '\t' +
           timestamp_text(f.last) + '\t' + (f.xz ? "xz" : "plain") + '\n';
}

// Sends all output to one sink. Without --follow the run ends once the writer's total bytes reach
// --size.
class SingleOutput final : public Output {
  public:
    explicit SingleOutput(const Options& o) : options_(o) {}

    void open(LogWriter& log) override {
        sink_ = open_plain(options_.out, options_.follow);
        log.set_sink(sink_.get());
        // Standard output is recorded as "-". For a real file, only the file name without its
        // directories goes into the manifest.
        facts_.name = options_.out == "-" ? "-" : fs::path(options_.out).filename().string();
        facts_.first = log.now();
    }
    bool after_step(LogWriter& log) override {
        // In follow mode every step is flushed so that a reader sees the lines promptly, and the
        // size target never ends the run.
        if (options_.follow) {
            log.flush();
            return true;
        }
        // The size is checked after a whole step, so the file can exceed --size by up to one
        // step's output.
        return log.total_bytes() < options_.size;
    }
    void close(LogWriter& log) override {
        log.flush();
        facts_.bytes = log.file_bytes();
        facts_.lines = log.file_lines();
        facts_.last = log.now();
        sink_->close();
        log.set_sink(nullptr);
    }
    int file_index() const override { return 0; }
    int file_count() const override { return 1; }
    std::string manifest_lines() const override { return facts_line(0, facts_); }
    std::string file_name(int) const override { return facts_.name; }

  private:
    const Options& options_;
    std::unique_ptr<Sink> sink_;
    FileFacts facts_;
};

// freeswitch.log plus rotated files named by their rotation time; the older half is xz.
class RotatedOutput final : public Output {
  public:
    // --follow writes only the active freeswitch.log, so the count is 1 whatever --files says.
    explicit RotatedOutput(const Options& o)
        : options_(o), dir_(o.dir), count_(o.follow ? 1 : static_cast<int>(o.files)) {}

    void open(LogWriter& log) override {
        std::error_code ec;
        fs::create_directories(dir_, ec);
        if (ec) throw std::runtime_error("cannot create " + dir_.string() + ": " + ec.message());
        // A fresh run first deletes earlier freeswitch.log* and .loggen-* regular files so that
        // old rotations do not mix with new ones. With --follow, existing files are left in place.
        if (!options_.follow) remove_old_logs();
        open_file(log, 0);
    }

    bool after_step(LogWriter& log) override {
        if (options_.follow) {
            log.flush();
            return true;
        }
        // The last file is the active log and receives whatever remains of --size. Each earlier
        // file rolls over once its own byte count reaches its share.
        if (index_ == count_ - 1) return log.total_bytes() < options_.size;
        if (log.file_bytes() < target_) return true;
        finish_file(log);
        open_file(log, index_ + 1);
        return true;
    }

    void close(LogWriter& log) override { finish_file(log); }

    int file_index() const override { return index_; }
    int file_count() const override { return count_; }
    std::string manifest_lines() const override {
        std::string out;
        for (std::size_t i = 0; i < files_.size(); ++i)
            out += facts_line(static_cast<int>(i), files_[i]);
        return out;
    }
    std::string file_name(int index) const override {
        return static_cast<std::size_t>(index) < files_.size()
                   ? files_[static_cast<std::size_t>(index)].name
                   : std::string();
    }

  private:
    // The last index is the active freeswitch.log, and indexes below count/2 are compressed.
    // Example: with 10 files, 0 to 4 are xz, 5 to 8 are plain and 9 is active. With 1 file,
    // nothing is compressed.
    bool active(int index) const { return index == count_ - 1; }
    bool compressed(int index) const { return index < count_ / 2; }

    void remove_old_logs() {
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 is a prefix test. Only regular files whose names start with
            // these prefixes are removed; everything else in the directory is left alone.
            if ((name.rfind("freeswitch.log", 0) == 0 || name.rfind(".loggen-", 0) == 0) &&
                entry.is_regular_file())
                fs::remove(entry.path());
        }
    }

    void open_file(LogWriter& log, int index) {
        index_ = index;
        current_ = FileFacts{};
        current_.xz = compressed(index);
        current_.first = log.now();
        // Rotated files are written under a temporary name, because their final name depends on
        // the time they end. finish_file renames them.
        path_ = active(index) ? dir_ / "freeswitch.log"
                              : dir_ / (".loggen-" + std::to_string(index) + ".tmp");
        sink_ = current_.xz ? open_xz(path_.string()) : open_plain(path_.string(), options_.follow);
        log.set_sink(sink_.get());
        log.reset_file_counters();
        // Share what is left among the files still to write, so a step that overran one file's
        // share does not starve the active log.
        const std::uint64_t written = log.total_bytes();
        const std::uint64_t left = options_.size > written ? options_.size - written : 0;
        // Example: with 16 MiB over 10 files, file 0 aims at 1.6 MiB. If it ends at 2 MiB, file 1
        // aims at 14/9 MiB. The max keeps the target at 1 byte or more once --size is used up.
        target_ = std::max<std::uint64_t>(1, left / static_cast<std::uint64_t>(count_ - index));
        // Every file after the first opens with the rotation notice.
        if (index > 0) log.sys(Level::Notice, "mod_logfile.c:217", "New log started.");
    }

    void finish_file(LogWriter& log) {
        log.flush();
        current_.bytes = log.file_bytes();
        current_.lines = log.file_lines();
        current_.last = log.now();
        sink_->close();
        log.set_sink(nullptr);
        if (active(index_)) {
            current_.name = "freeswitch.log";
        } else {
            // Rotation is named by its time; stamps must differ from file to file.
            Micros stamp = log.now() / kSecond * kSecond;
            // Stamps are whole seconds. If two files end in the same second, or the written clock
            // stepped back, the stamp is moved to one second past the previous one, so names stay
            // unique and increasing.
            if (stamp <= last_stamp_) stamp = last_stamp_ + kSecond;
            last_stamp_ = stamp;
            current_.name = "freeswitch.log." + rotation_stamp(stamp) + (current_.xz ? ".xz" : "");
            fs::rename(path_, dir_ / current_.name);
        }
        files_.push_back(current_);
    }

    const Options& options_;
    fs::path dir_;
    int count_;
    std::uint64_t target_ = 1;
    int index_ = 0;
    fs::path path_;
    std::unique_ptr<Sink> sink_;
    FileFacts current_;
    std::vector<FileFacts> files_;
    Micros last_stamp_ = 0;
};

}  // namespace

std::unique_ptr<Output> make_single_output(const Options& options) {
    return std::make_unique<SingleOutput>(options);
}

std::unique_ptr<Output> make_rotated_output(const Options& options) {
    return std::make_unique<RotatedOutput>(options);
}

}  // namespace loggen
