// What opening a document of many distinct pages costs: each page its own
// object and content stream, the file generated here. Each open runs in a
// fresh process with 0 and 8 thumbnail workers; its peak memory is that
// process's VmHWM, and the longest gap is the longest the window went without
// processing events from the start of the open to its first page drawn.
//   QT_QPA_PLATFORM=offscreen ./bench_many_pages [pages...]   (default: 20000 100000)
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "large_pdf.h"
#include "open_report.h"

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], OPEN_REPORT_FLAG) == 0)
        return open_report_child(argc, argv);
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {20000, 100000};
    QTemporaryDir dir;
    for (const int pages : sizes) {
        const QString path = dir.filePath(QStringLiteral("pages-%1.pdf").arg(pages));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf_with_distinct_pages(pages)) < 0)
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        for (const int workers : {0, 8}) {
            const OpenReport r = run_open_report(QCoreApplication::applicationFilePath(), path, workers);
            if (!r.finished || !r.opened)
                qFatal("the open did not finish:\n%s", qPrintable(r.output));
            std::printf("%d pages (%.1f MB), %d workers: open %.0f ms, peak %.0f MiB, longest without events "
                        "%.0f ms, %d rows\n",
                        pages, file.size() / 1e6, workers, r.open_ms, r.peak_kib / 1024.0, r.longest_gap_ms, r.rows);
        }
    }
    return 0;
}
