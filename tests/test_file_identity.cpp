// The file on screen is the file that was opened: another file renamed over
// its path, or the file changed in place while the thumbnails are made, never
// puts a picture or a size of something else into the window.
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cstdio>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "raw_pdf.h"
#include "pdf/thumbnail_image.h"
#include "viewer_fixture.h"

namespace {

// What the sidebar shows for each page of the file at path, drawn from a copy of its own.
QList<QImage> thumbnails_of(const QString &path, const QString &password = QString())
{
    auto doc = mupdf::Document::open(path);
    if (!password.isEmpty())
        doc->authenticate(password);
    QList<QImage> images;
    for (int i = 0; i < doc->page_count(); ++i)
        images << render_thumbnail(*doc, i);
    return images;
}

QByteArray read_all(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Pages of 300 x 400 points, each with its own colour, as colour_from picks it.
std::vector<FixturePage> coloured_pages(int count, int colour_from, double width = 300, double height = 400)
{
    std::vector<FixturePage> pages = uniform_pages(count, width, height);
    for (int i = 0; i < count; ++i)
        pages[size_t(i)].block = QColor::fromHsv((colour_from + 37 * i) % 360, 255, 220);
    return pages;
}

} // namespace

class FileIdentityTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void another_file_renamed_over_the_path_during_the_password_dialog_never_reaches_the_window_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("serial") << 0;
        QTest::newRow("4 workers") << 4;
    }
    void another_file_renamed_over_the_path_during_the_password_dialog_never_reaches_the_window()
    {
        QFETCH(int, workers);
        const QString path = dir.filePath(QString("locked-%1.pdf").arg(workers));
        const QString other = dir.filePath(QString("other-%1.pdf").arg(workers));
        write_encrypted_pdf(path, coloured_pages(30, 0), "secret");
        write_pdf(other, coloured_pages(40, 180, 500, 700));
        const QString pristine = dir.filePath(QString("pristine-%1.pdf").arg(workers));
        QVERIFY(QFile::copy(path, pristine));
        const QList<QImage> expected = thumbnails_of(pristine, "secret");

        auto v = open_viewer();
        v->thumbnail_workers = workers;
        DialogWatcher answers;
        answers.push([&](QWidget *dialog) {
            // The user is still typing when a build replaces the file.
            QVERIFY(std::rename(other.toUtf8().constData(), path.toUtf8().constData()) == 0);
            DialogWatcher::type_text("secret")(dialog);
        });
        v->open_pdf(path);
        QVERIFY(v->doc);
        QCOMPARE(v->page_count, 30);
        QCOMPARE(thumbnail_row_images(*v->thumbnail_list), expected);
        for (int i = 0; i < v->page_count; ++i) {
            QCOMPARE(v->doc->page_rect(i).width, 300.0);
            QCOMPARE(v->doc->page_rect(i).height, 400.0);
        }
        // The page area keeps drawing from the file it opened.
        auto own = mupdf::Document::open(pristine);
        QVERIFY(own->authenticate("secret"));
        QCOMPARE(v->doc->render(29, 0.25, 0), own->render(29, 0.25, 0));
    }

    void a_file_changed_in_place_during_the_pass_puts_nothing_of_the_new_content_in_the_sidebar_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<QString>("change");
        for (int workers : {4, 8})
            for (const char *change : {"truncated", "rewritten", "renamed over"})
                QTest::addRow("%s, %d workers", change, workers) << workers << QString(change);
    }
    void a_file_changed_in_place_during_the_pass_puts_nothing_of_the_new_content_in_the_sidebar()
    {
        QFETCH(int, workers);
        QFETCH(QString, change);
        const QString path = dir.filePath(QString("changing-%1-%2.pdf").arg(workers).arg(change));
        write_pdf(path, coloured_pages(120, 0));
        const QList<QImage> expected = thumbnails_of(path);
        const QByteArray before = read_all(path);
        // The same size and count, fewer pages in the tree, other colours and sizes.
        QByteArray rewrite;
        {
            RawPdf pdf;
            pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
            pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 120 >>");
            pdf.add(raw_page(2, 4, "[0 0 500 700]"));
            pdf.add_stream("0 0 1 rg 0 0 500 700 re f");
            const int filler = pdf.add("()");
            // The offsets' digits grow with the filler: settle in a few rounds.
            qsizetype fill = 0;
            for (int round = 0; round < 4 && pdf.bytes().size() != before.size(); ++round) {
                fill += before.size() - pdf.bytes().size();
                QVERIFY(fill >= 0);
                pdf.set(filler, "(" + QByteArray(fill, 'x') + ")");
            }
            rewrite = pdf.bytes();
            QCOMPARE(rewrite.size(), before.size());
        }

        auto v = open_viewer();
        v->thumbnail_workers = workers;
        bool changed = false;
        EveryPass change_once([&] {
            if (changed || v->thumbnail_list->count() < 10)
                return;
            changed = true;
            if (change == "renamed over") {
                const QString next = path + ".new";
                write_file(next, rewrite);
                QVERIFY(std::rename(next.toUtf8().constData(), path.toUtf8().constData()) == 0);
                return;
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (change == "truncated")
                QVERIFY(f.resize(before.size() / 3));
            else
                QVERIFY(f.write(rewrite) == rewrite.size());
        });
        v->open_pdf(path);
        QVERIFY(changed);
        QVERIFY(v->doc);
        const QList<QImage> shown = thumbnail_row_images(*v->thumbnail_list);
        QVERIFY(shown.size() <= expected.size());
        int made = 0;
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].isNull())
                continue;
            QCOMPARE(shown[i], expected[i]);
            ++made;
        }
        QVERIFY(made >= 10);
        // The file that was opened is still whole under its descriptor: all of it is shown.
        if (change == "renamed over")
            QCOMPARE(shown, expected);
        // Every page still has a size, and the window goes on answering.
        for (int i = 0; i < v->page_count; ++i)
            QVERIFY(v->doc->page_rect(i).width > 0);
        pump_events(50);
        v->close_current_file();
        QVERIFY(!v->doc);
    }
};

TOVIRA_TEST_MAIN(FileIdentityTest)
#include "test_file_identity.moc"
