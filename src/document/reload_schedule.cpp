/*
 * Decides when a changed file should be opened again, as a state machine driven by file stamps and
 * an injected clock. track() sets the baseline, observe() feeds in what is at the path, next()
 * names the step to take, and due_in() says when to ask again. After an open step the caller
 * reports back through open_failed(), abandon() or a new track().
 */
#include "document/reload_schedule.h"

#include <algorithm>

using std::chrono::milliseconds;

ReloadSchedule::ReloadSchedule(Clock clock) : clock_(std::move(clock)) {}

// Truncates to whole milliseconds: after 299.9 ms this gives 299, so next() still waits and
// due_in() asks for 1 ms more.
std::chrono::milliseconds ReloadSchedule::since(Time t) const
{
    return std::chrono::duration_cast<milliseconds>(clock_() - t);
}

void ReloadSchedule::track(const Stamp &shown)
{
    shown_ = shown;
    seen_ = shown;
    state_ = State::same;
}

void ReloadSchedule::stop() { state_ = State::stopped; }

void ReloadSchedule::observe(const std::optional<Stamp> &at_path)
{
    if (state_ == State::stopped)
        return;
    if (!at_path) {
        if (state_ != State::removed) {
            state_ = State::removed;
            removal_told_ = false;
        }
        return;
    }
    const Time now = clock_();
    switch (state_) {
    case State::stopped:
        return;
    case State::same:
    case State::removed:
        if (*at_path == shown_) {
            state_ = State::same; // back as it was, or never changed
            seen_ = shown_;
            return;
        }
        // A different file starts a fresh wait, even one that returns after a removal with the
        // stamp last seen.
        state_ = State::settling;
        break;
    case State::given_up:
        // The file that was given up on, still as it was.
        if (*at_path == seen_)
            return;
        state_ = *at_path == shown_ ? State::same : State::settling;
        break;
    case State::settling:
    case State::failed:
        if (*at_path == seen_)
            return;
        if (*at_path == shown_) {
            state_ = State::same;
            seen_ = shown_;
            return;
        }
        // The state stays failed through further changes, so a file that keeps changing can't
        // restart the give-up limit.
        if (state_ == State::failed)
            changed_since_failure_ = true;
        break;
    }
    // Reached only when the stamp differs from the last one or a new wait begins; repeated
    // sightings of the same stamp return earlier and leave the stability clock running.
    seen_ = *at_path;
    stable_since_ = now;
}

void ReloadSchedule::open_failed()
{
    const Time now = clock_();
    // Only the first failure in a row starts the give-up limit; later ones move just the retry
    // time.
    if (state_ != State::failed)
        first_failure_ = now;
    state_ = State::failed;
    last_failure_ = now;
    changed_since_failure_ = false;
}

void ReloadSchedule::abandon()
{
    if (state_ != State::stopped)
        state_ = State::given_up;
}

ReloadSchedule::Step ReloadSchedule::next()
{
    switch (state_) {
    case State::settling:
        return since(stable_since_) >= STABLE_FOR ? Step::open : Step::none;
    case State::failed:
        // Tested before the retry, so the limit wins when both are due.
        if (since(first_failure_) >= GIVE_UP_AFTER) {
            state_ = State::given_up;
            return Step::give_up;
        }
        if (since(stable_since_) >= STABLE_FOR && (changed_since_failure_ || since(last_failure_) >= RETRY_AFTER))
            return Step::open;
        return Step::none;
    case State::removed:
        if (removal_told_)
            return Step::none;
        removal_told_ = true;
        return Step::removed;
    case State::stopped:
    case State::same:
    case State::given_up:
        return Step::none;
    }
    return Step::none;
}

std::optional<std::chrono::milliseconds> ReloadSchedule::due_in() const
{
    const auto left = [this](Time from, milliseconds wait) { return std::max(milliseconds(0), wait - since(from)); };
    switch (state_) {
    case State::settling:
        return left(stable_since_, STABLE_FOR);
    case State::failed: {
        // A retry needs both waits over, hence the larger. Stable for 200 ms and failed 400 ms ago
        // gives max(100, 600) = 600 ms, cut short if the give-up limit comes sooner.
        milliseconds retry = left(stable_since_, STABLE_FOR);
        if (!changed_since_failure_)
            retry = std::max(retry, left(last_failure_, RETRY_AFTER));
        return std::min(retry, left(first_failure_, GIVE_UP_AFTER));
    }
    case State::removed:
        return removal_told_ ? std::nullopt : std::optional<milliseconds>(0);
    default:
        return std::nullopt;
    }
}
