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

std::optional<ViewPlace> JumpHistory::back(const ViewPlace &here)
{
    if (back_.empty())
        return std::nullopt;
    const ViewPlace to = back_.back();
    back_.pop_back();
    push(forward_, here);
    return to;
}

std::optional<ViewPlace> JumpHistory::forward(const ViewPlace &here)
{
    if (forward_.empty())
        return std::nullopt;
    const ViewPlace to = forward_.back();
    forward_.pop_back();
    push(back_, here);
    return to;
}

void JumpHistory::clear()
{
    back_.clear();
    forward_.clear();
}
