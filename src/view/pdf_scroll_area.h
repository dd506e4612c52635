#pragma once
#include <QPoint>
#include <QScrollArea>

#include <optional>

class PDFViewer;

// The page area: adds Ctrl+wheel zoom and hand-pan dragging to a scroll area.
class PDFScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PDFScrollArea(PDFViewer &viewer);

    PDFViewer &viewer;
    bool is_panning = false;
    std::optional<QPoint> pan_start_pos;
    int pan_start_h = 0;
    int pan_start_v = 0;

protected:
    bool viewportEvent(QEvent *event) override;
};
