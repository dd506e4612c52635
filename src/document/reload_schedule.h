#pragma once
// When a document that changed on disk is opened again. Writers take a while
// and often write in several goes, and a half-written file is common: the
// file must look the same for a moment before it is tried, a failed try is
// repeated on the next change or a little later, and after a while the
// viewer stops trying and keeps what it shows. No widget, no timer: the
// caller reports what it sees and asks what to do, and arms its own timer
// for due_in().
#include <chrono>
#include <functional>
#include <optional>

#include "pdf/shared_file.h"

class ReloadSchedule {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Stamp = mupdf::SharedFile::Identity;

    // Unchanged this long counts as written.
    static constexpr std::chrono::milliseconds STABLE_FOR{300};
    // A file that would not open is tried again after this long without a change.
    static constexpr std::chrono::milliseconds RETRY_AFTER{1000};
    // Counted from the first failed try.
    static constexpr std::chrono::milliseconds GIVE_UP_AFTER{30000};

    explicit ReloadSchedule(Clock clock = &std::chrono::steady_clock::now);

    // A document is on screen, read from a file in this state.
    void track(const Stamp &shown);
    // No document: nothing is due until the next track().
    void stop();
    bool tracking() const { return state_ != State::stopped; }

    // What is at the path now; no value: nothing is.
    void observe(const std::optional<Stamp> &at_path);
    // The try that next() asked for failed: the file is not whole yet.
    void open_failed();
    // Stop trying until the file changes again (a password the user would not give).
    void abandon();

    enum class Step {
        none,    // nothing to do now
        open,    // try to open the file again
        removed, // the file went (said once per removal)
        give_up, // tried for too long (said once)
    };
    Step next();
    // How long until next() may answer something else; no value: only a new
    // observation can change it.
    std::optional<std::chrono::milliseconds> due_in() const;
    // A try failed and another is still to come.
    bool retrying() const { return state_ == State::failed; }

private:
    enum class State { stopped, same, settling, failed, removed, given_up };
    using Time = std::chrono::steady_clock::time_point;
    std::chrono::milliseconds since(Time t) const;

    Clock clock_;
    State state_ = State::stopped;
    Stamp shown_;
    Stamp seen_;          // the last state seen at the path
    Time stable_since_{}; // when seen_ was first seen
    Time first_failure_{};
    Time last_failure_{};
    bool changed_since_failure_ = false;
    bool removal_told_ = false;
};
