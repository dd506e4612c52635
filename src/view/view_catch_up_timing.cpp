// When the view catches up with the state a run of commands left.
#include <algorithm>

#include "view/view_catch_up.h"

std::chrono::milliseconds CatchUpTiming::requested(Clock::time_point now)
{
    const bool in_storm = last_activity_ && now - *last_activity_ < QUIET;
    last_activity_ = now;
    if (!in_storm && !first_waiting_)
        return std::chrono::milliseconds(0);
    if (!first_waiting_)
        first_waiting_ = now;
    const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(*first_waiting_ + LONGEST_WAIT - now);
    return std::clamp(longest, std::chrono::milliseconds(0), QUIET);
}

void CatchUpTiming::ran(Clock::time_point now)
{
    last_activity_ = now;
    first_waiting_.reset();
}
