#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/query/scan_sink.h"

namespace tessly::app {

class OutputSink;

// --calls: one line per call that has at least one matching entry, in order of start, then the
// totals a VoIP team reports (answer-seizure ratio, average call duration, hangup causes).
//
// A call is an A-leg with the legs linked to it: every leg the session tracker named as
// another's other leg (bridge, originate, loopback pairs, transfers) joins its call, and the leg
// seen first is the A-leg. Conference members are not linked to each other, so each is a call
// of its own. The times come from the A-leg: start from its "New Channel" entry, answer from its
// "has been answered", end from the entry that hung it up. A call cut by the start or the end of
// the scanned logs has "-" where a time is unknown and counts as unknown, never as failed. So
// does an outgoing leg that nothing in the log ties to the call it was made for (an unanswered
// B-leg dialled without origination_uuid): it is shown, but the call it belongs to is counted
// by its own A-leg.
class CallSummary final : public ScanSink {
  public:
    // The table (or with `json` one object per call and a totals object) goes to `out`, the
    // text totals to `notes`.
    CallSummary(OutputSink& out, std::ostream& notes, bool json)
        : out_(out), notes_(notes), json_(json) {}

    SinkNeeds needs() const override {
        return {.changes = false, .every_entry = true, .sessions = true};
    }
    void seen(const core::LogEntry& entry, const core::SessionView* view) override;
    void matched(const core::LogEntry& entry, const core::SessionView* view) override;
    void end(const ScanEnd& end) override;

  private:
    // What the log told of one leg on the way; the rest is read from its tracked state at the
    // end.
    struct Leg {
        std::string uuid;
        std::string start;   // the "New Channel" entry's timestamp; empty: not seen
        std::string end;     // the timestamp of the entry that ended it; empty: not seen
        std::string other;   // the last other leg linked to it
        std::size_t parent;  // union-find: legs of one call share a root
        bool matched = false;
        bool outgoing = false;  // FreeSWITCH sent its INVITE, or it is an outbound leg
    };

    std::size_t leg_of(std::string_view uuid);
    std::size_t root(std::size_t leg);
    void join(std::size_t a, std::size_t b);

    OutputSink& out_;
    std::ostream& notes_;
    bool json_;
    std::vector<Leg> legs_;  // in order of first entry
    std::unordered_map<std::string, std::size_t> by_uuid_;
    std::size_t last_ = SIZE_MAX;  // the leg of the previous entry: legs log in runs
};

}  // namespace tessly::app
