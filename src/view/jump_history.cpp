/*
 * Moves places between two bounded stacks: a step takes the last place off one and puts the
 * present place on the other, so back and forward retrace each other.
 */
#include "view/jump_history.h"

void JumpHistory::push(std::deque<ViewPlace> &stack, const ViewPlace &place)
{
    stack.push_back(place);
    if (stack.size() > static_cast<size_t>(LIMIT))
        stack.pop_front(); // the oldest goes
}

void JumpHistory::record(const ViewPlace &left)
{
    forward_.clear();
    push(back_, left);
}

std::optional<ViewPlace> JumpHistory::step(std::deque<ViewPlace> &from, std::deque<ViewPlace> &to,
                                           const ViewPlace &here)
{
    // With nowhere to go, here is not kept, so both stacks stay as they were.
    if (from.empty())
        return std::nullopt;
    const ViewPlace place = from.back();
    from.pop_back();
    push(to, here);
    return place;
}

std::optional<ViewPlace> JumpHistory::back(const ViewPlace &here) { return step(back_, forward_, here); }

std::optional<ViewPlace> JumpHistory::forward(const ViewPlace &here) { return step(forward_, back_, here); }

void JumpHistory::clear()
{
    back_.clear();
    forward_.clear();
}
