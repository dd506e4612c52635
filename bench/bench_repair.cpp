// What a file that needs repairing costs to open with and without thumbnail
// workers: a file of filler objects whose startxref points nowhere, so
// MuPDF rebuilds its cross-reference table by scanning the whole file. Each
// open runs in a fresh process; its peak memory is that process's VmHWM.
//   QT_QPA_PLATFORM=offscreen ./bench_repair [objects [pages [runs]]]
// (default: 1,500,000 filler objects, some 44 MB, 200 pages, 3 runs)
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "large_pdf.h"
#include "open_report.h"

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], OPEN_REPORT_FLAG) == 0)
        return open_report_child(argc, argv);
    QCoreApplication app(argc, argv);
    const int objects = argc > 1 ? std::atoi(argv[1]) : 1500000;
    const int pages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("needs-repair.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf_needing_repair(pages, objects)) < 0)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    std::printf("%d filler objects, %d pages, %.1f MB, startxref pointing nowhere; median of %d runs\n", objects,
                pages, file.size() / 1e6, runs);

    double time_of[2] = {}, memory_of[2] = {};
    const int worker_counts[2] = {0, 8};
    for (int k = 0; k < 2; ++k) {
        std::vector<double> ms, mib, gaps;
        for (int run = 0; run < runs; ++run) {
            const OpenReport r = run_open_report(QCoreApplication::applicationFilePath(), path, worker_counts[k]);
            if (!r.finished || !r.opened)
                qFatal("the open did not finish:\n%s", qPrintable(r.output));
            ms.push_back(r.open_ms);
            mib.push_back(r.peak_kib / 1024.0);
            gaps.push_back(r.longest_gap_ms);
        }
        time_of[k] = median(ms);
        memory_of[k] = median(mib);
        std::printf("%d workers: open %.0f ms, peak %.0f MiB, longest without events %.0f ms\n", worker_counts[k],
                    time_of[k], memory_of[k], median(gaps));
    }
    std::printf("8 workers against 0: time %.2f x, memory %.2f x\n", time_of[1] / time_of[0],
                memory_of[1] / memory_of[0]);
    return 0;
}
