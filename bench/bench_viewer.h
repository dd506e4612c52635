#pragma once
// The window the benchmarks drive: the tests' viewer at the one size every
// figure is taken at, given time to settle before anything is timed.
#include <QSize>
#include <QString>

#include <memory>

#include "app/pdf_viewer.h"
#include "harness.h"
#include "viewer_fixture.h"

// Shown, with the events of its first show delivered; with a path the file is
// then opened and settle_ms of events delivered. A benchmark whose document
// does not open ends there: its figures would be of the home screen.
inline std::unique_ptr<PDFViewer> bench_viewer(const QString &path = QString(), int settle_ms = 100)
{
    auto v = open_viewer(QString(), QSize(1200, 900));
    pump_events(50);
    if (!path.isEmpty()) {
        v->open_pdf(path);
        pump_events(settle_ms);
        if (!v->doc)
            qFatal("benchmark document did not open: %s", qPrintable(path));
    }
    return v;
}
