#pragma once
// Back and forward through the places the reader jumped from, as a browser
// keeps them; the viewer records, this only keeps.
#include <QPointF>

#include <deque>
#include <optional>

// A page and the page point 20 px below the viewport's top: in page points,
// so a zoom or a rotation in between still finds the same spot.
struct ViewPlace {
    int page = 0;
    std::optional<QPointF> point;
    bool operator==(const ViewPlace &) const = default;
};

class JumpHistory {
public:
    static constexpr int LIMIT = 100;

    // The place a jump leaves; the places gone back from are dropped.
    void record(const ViewPlace &left);
    // The place to go to, with here kept for the other direction; none at the end.
    std::optional<ViewPlace> back(const ViewPlace &here);
    std::optional<ViewPlace> forward(const ViewPlace &here);
    bool can_go_back() const { return !back_.empty(); }
    bool can_go_forward() const { return !forward_.empty(); }
    void clear();

private:
    static void push(std::deque<ViewPlace> &stack, const ViewPlace &place);
    // The nearest place of from, here kept in to.
    static std::optional<ViewPlace> step(std::deque<ViewPlace> &from, std::deque<ViewPlace> &to, const ViewPlace &here);
    std::deque<ViewPlace> back_;    // the latest last
    std::deque<ViewPlace> forward_; // the nearest last
};
