#pragma once
// Counts the work the page view does for commands: rebuilds of the column,
// which empty the pixmap cache (an entry planted for no page survives
// anything else), and restyles of the window, each of which sends it one
// StyleChange.
#include <QObject>

class PDFViewer;

class ViewWorkCounter : public QObject {
public:
    explicit ViewWorkCounter(PDFViewer &viewer);
    ~ViewWorkCounter() override;
    // Counts a rebuild since the last look, and plants the entry again; true when there was one.
    bool look();
    int rebuilds = 0;
    int restyles = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PDFViewer &viewer_;
};
