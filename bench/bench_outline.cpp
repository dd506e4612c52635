// Prints what showing the outline pane costs: from F9 to the pane drawn with
// its first level unfolded, for outlines of 10,000 entries in three shapes
// (all at the first level; a hundred chapters of a hundred sections; three
// levels), over 2,000 pages. Time is the median over runs; memory is the
// heap the pane holds once shown (malloc's count of bytes in use, read
// before and after). Against a bare fz_load_outline of the same file, which
// reads the whole tree at once. Then the time to mark the section of the last
// page, for which the pane reads on through the outline.
//   QT_QPA_PLATFORM=offscreen ./bench_outline [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <vector>

#include "app/pdf_viewer.h"
#include "bench_support.h"
#include "fixtures.h"
#include "harness.h"
#include "outline_pdf.h"
#include "view/outline_pane.h"
#include "viewer_fixture.h"

namespace {

constexpr int PAGES = 2000;
constexpr int ENTRIES = 10000;

std::vector<OutlineNode> flat(int entries)
{
    std::vector<OutlineNode> out;
    for (int i = 0; i < entries; ++i)
        out.push_back({QStringLiteral("Entry %1").arg(i + 1), int(int64_t(i) * PAGES / entries), 100.0, {}, {}});
    return out;
}

std::vector<OutlineNode> two_levels(int chapters, int sections)
{
    std::vector<OutlineNode> out;
    for (int c = 0; c < chapters; ++c) {
        OutlineNode chapter{QStringLiteral("Chapter %1").arg(c + 1), c * PAGES / chapters, 0.0, {}, {}};
        for (int s = 0; s < sections - 1; ++s)
            chapter.children.push_back({QStringLiteral("Section %1.%2").arg(c + 1).arg(s + 1),
                                        (c * sections + s) * PAGES / (chapters * sections), 300.0, {}, {}});
        out.push_back(std::move(chapter));
    }
    return out;
}

int rows(QTreeWidgetItem *parent)
{
    int n = parent->childCount();
    for (int i = 0; i < parent->childCount(); ++i)
        n += rows(parent->child(i));
    return n;
}

size_t heap_in_use() { return mallinfo2().uordblks; }

int count_bare(fz_context *ctx, fz_outline *o)
{
    int n = 0;
    for (; o; o = o->next)
        n += 1 + count_bare(ctx, o->down);
    return n;
}

void measure(const char *shape, const QString &path, int runs)
{
    auto v = open_viewer(path, QSize(1280, 900), 50);
    std::vector<double> ms, last_ms;
    double mib = 0, last_mib = 0;
    int read = 0, last_rows = 0;
    for (int r = 0; r < runs; ++r) {
        v->outline_wanted = false;
        v->drop_outline();
        QApplication::processEvents();
        const size_t before = heap_in_use();
        QElapsedTimer t;
        t.start();
        v->toggle_outline();
        v->outline_pane->repaint();
        QApplication::processEvents();
        ms.push_back(t.nsecsElapsed() / 1e6);
        mib = double(heap_in_use() - before) / (1 << 20);
        read = rows(v->outline_pane->tree->invisibleRootItem());
        // Then the reader's page at the end: the pane reads on to its section.
        t.restart();
        v->go_to_page(PAGES - 1);
        QApplication::processEvents();
        last_ms.push_back(t.nsecsElapsed() / 1e6);
        last_mib = double(heap_in_use() - before) / (1 << 20);
        last_rows = rows(v->outline_pane->tree->invisibleRootItem());
        v->go_to_page(0);
        QApplication::processEvents();
    }

    std::vector<double> bare_ms;
    int bare_entries = 0;
    for (int r = 0; r < runs; ++r) {
        BareDocument bare(path);
        QElapsedTimer t;
        t.start();
        fz_outline *o = fz_load_outline(bare.ctx, bare.doc);
        bare_ms.push_back(t.nsecsElapsed() / 1e6);
        bare_entries = count_bare(bare.ctx, o);
        fz_drop_outline(bare.ctx, o);
    }
    std::printf("%-22s show pane %7.1f ms  heap %5.2f MiB  (%d rows made)   bare fz_load_outline %7.1f ms "
                "(%d entries)  ratio %.2f\n",
                shape, median(ms), mib, read, median(bare_ms), bare_entries, median(ms) / median(bare_ms));
    std::printf("%-22s then the last page: %7.1f ms to mark its section, heap %5.2f MiB (%d rows made)\n", "",
                median(last_ms), last_mib, last_rows);
}

} // namespace

int main(int argc, char **argv)
{
    isolate_home();
    QApplication app(argc, argv);
    const BenchArgs args = bench_args(argc, argv, 5, {});
    QTemporaryDir dir;
    std::printf("outline of %d entries over %d pages, median of %d runs\n", ENTRIES, PAGES, args.runs);
    struct Shape {
        const char *name;
        std::vector<OutlineNode> outline;
    };
    const Shape shapes[] = {
        {"flat 10,000", flat(ENTRIES)},
        {"100 x 100", two_levels(100, 100)},
        {"three levels", three_level_outline(PAGES, ENTRIES)},
    };
    for (const Shape &shape : shapes) {
        const QString path = write_file(dir.filePath(QString::fromLatin1(shape.name) + ".pdf"),
                                        outline_pdf(PAGES, shape.outline));
        measure(shape.name, path, args.runs);
    }
    return 0;
}
