// Back and forward through the places jumps left: the keys, the mouse's side
// buttons and the page area's menu.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>

#include "app/pdf_viewer.h"
#include "view/outline_pane.h"
#include "view/pdf_scroll_area.h"

namespace {

// The gap scroll_to_page_point leaves above a target point: a place is read
// there, so going back puts the same point where it was.
constexpr int PLACE_TOP_GAP = 20;

// The mouse's Back and Forward buttons anywhere in the window, over whichever widget.
class SideButtons : public QObject {
public:
    explicit SideButtons(PDFViewer &viewer) : QObject(&viewer), viewer_(viewer) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() ||
            static_cast<QWidget *>(watched)->window() != &viewer_)
            return false;
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::BackButton)
            viewer_.run<&PDFViewer::go_back>();
        else if (button == Qt::ForwardButton)
            viewer_.run<&PDFViewer::go_forward>();
        else
            return false;
        return true;
    }

private:
    PDFViewer &viewer_;
};

} // namespace

void PDFViewer::setup_outline_and_history()
{
    auto make_action = [this](const QString &text, const char *key, auto command) {
        auto *action = new QAction(text, this);
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, command] { run_command(false, [&] { (this->*command)(); }); });
        addAction(action);
        return action;
    };
    outline_action = make_action(QStringLiteral("Outline"), "F9", &PDFViewer::toggle_outline);
    outline_action->setCheckable(true);
    back_action = make_action(QStringLiteral("Back"), "Alt+Left", &PDFViewer::go_back);
    forward_action = make_action(QStringLiteral("Forward"), "Alt+Right", &PDFViewer::go_forward);
    new SideButtons(*this);
    outline_pane->on_activate = [this](const mupdf::LinkDestination &target) {
        run_command(false, [&] { go_to_destination(target); });
    };
}

ViewPlace PDFViewer::current_place()
{
    // The page at the viewport's top, which need not be the current one (the
    // page nearest the centre): a point of it keeps its spot through a zoom,
    // while the gaps between pages do not grow with one.
    if (const std::optional<PageHit> hit = page_hit(QPoint(PLACE_TOP_GAP, PLACE_TOP_GAP), true))
        return {hit->page, hit->point};
    return {current_page, std::nullopt};
}

void PDFViewer::record_jump()
{
    if (doc)
        jump_history.record(current_place());
}

void PDFViewer::go_to_place(const ViewPlace &place)
{
    go_to_page(place.page);
    if (place.point)
        scroll_to_page_point(place.page, *place.point);
}

void PDFViewer::go_back()
{
    if (!doc)
        return;
    if (const std::optional<ViewPlace> to = jump_history.back(current_place()))
        go_to_place(*to);
}

void PDFViewer::go_forward()
{
    if (!doc)
        return;
    if (const std::optional<ViewPlace> to = jump_history.forward(current_place()))
        go_to_place(*to);
}
