#pragma once
#include <QWidget>

class PDFViewer;

// Lies over the page area's viewport and paints the text selection over the
// page images, so a selection never re-renders a page. Shown only while
// something is selected; mouse events pass through it.
class SelectionOverlay : public QWidget {
    Q_OBJECT
public:
    SelectionOverlay(PDFViewer &viewer, QWidget *viewport);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PDFViewer &viewer_;
};
