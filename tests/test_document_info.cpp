// The document information box and its two formatters.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/pdf_viewer.h"
#include "document/document_info_format.h"
#include "fixtures.h"
#include "harness.h"
#include "raw_pdf.h"
#include "viewer_fixture.h"

namespace {

using Info = QMap<QByteArray, QString>;

// Pages of 300 x 400 points with the given Info entries (UTF-16 text strings),
// padded by an object nothing refers to so that the file is exactly size bytes
// long and its size line known.
QByteArray pdf_with_info(const Info &info, int pages, int size)
{
    RawPdf pdf = raw_pages(pages);
    if (!info.isEmpty()) {
        QByteArray dict = "<<";
        for (auto it = info.cbegin(); it != info.cend(); ++it) {
            // FEFF is the byte order mark that makes a PDF text string UTF-16, big end first. An
            // entry with an empty value is still written, as <FEFF>, which is not the same as
            // leaving its key out.
            QByteArray hex = "FEFF";
            // One group of four hex digits per UTF-16 unit: "T" is 54 in hex and becomes 0054.
            // Without the zero padding the digits of neighbouring characters would run together.
            for (QChar ch : it.value())
                hex += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
            dict += " /" + it.key() + " <" + hex + ">";
        }
        pdf.info = pdf.add(dict + " >>");
    }
    // Added as an empty string first, so that the object's own overhead is already in the size
    // measured below and the fill only has to make up the difference. The size asked for must not
    // be smaller than the file without fill.
    const int padding = pdf.add("()");
    pdf.set(padding, "(" + QByteArray(size - int(pdf.bytes().size()), 'x') + ")");
    return pdf.bytes();
}

} // namespace

class TestDocumentInfo : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Callers check viewer->doc themselves, as a failed open only logs a warning here. The watcher
    // ends with this function, so a caller's own watcher records only what comes later.
    std::unique_ptr<PDFViewer> viewer_with(const QString &path)
    {
        auto viewer = open_viewer(QString(), QSize(1100, 800));
        DialogWatcher watcher; // an unexpected dialog fails the test instead of blocking it
        viewer->open_pdf(path);
        pump_events(30);
        if (!watcher.seen.empty())
            qWarning() << "opening showed" << watcher.seen.front().title << watcher.seen.front().text;
        return viewer;
    }

private slots:
    void file_size_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        // A 64-bit factor keeps the products below in 64 bits; five factors make 2^50, far beyond
        // an int.
        const qint64 k = 1024;
        QTest::newRow("empty") << qint64(0) << "0.0 B";
        QTest::newRow("one byte short of a KB") << k - 1 << "1023.0 B";
        QTest::newRow("one KB") << k << "1.0 KB";
        QTest::newRow("one and a half KB") << k * 3 / 2 << "1.5 KB";
        // 1280 / 1024 is exactly 1.25, which binary floating point holds without error, so this is
        // a true tie and goes to the even digit 2. In the next row 1.75 goes up to 1.8.
        QTest::newRow("tie goes to even, down") << k * 5 / 4 << "1.2 KB";
        QTest::newRow("tie goes to even, up") << k * 7 / 4 << "1.8 KB";
        QTest::newRow("just below a half") << qint64(1075) << "1.0 KB";
        // 1048575 bytes are 1023.999 KB. The size is below 1 MB, so the unit stays KB even though
        // the rounded number reads 1024.0.
        QTest::newRow("unit chosen before rounding") << k * k - 1 << "1024.0 KB";
        QTest::newRow("MB tie") << k * k * 5 / 4 << "1.2 MB";
        QTest::newRow("GB just below") << k * k * k - 1 << "1024.0 MB";
        QTest::newRow("five GB") << 5 * k * k * k << "5.0 GB";
        QTest::newRow("two TB") << 2 * k * k * k * k << "2.0 TB";
        QTest::newRow("TB is the last unit") << k * k * k * k * k << "1024.0 TB";
        QTest::newRow("largest size") << std::numeric_limits<qint64>::max() << "8388608.0 TB";
    }
    void file_size()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(format_file_size(size), text);
        // A comma-decimal locale changes nothing.
        const QLocale old;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString german = format_file_size(size);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the German default to the rows that follow.
        QLocale::setDefault(old);
        QCOMPARE(german, text);
    }

    void pdf_date_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("full form") << "D:20240131123045+01'00'" << "2024-01-31";
        QTest::newRow("without prefix") << "20240131123045Z" << "2024-01-31";
        QTest::newRow("eight digits only") << "D:20240131" << "2024-01-31";
        // The prefix is taken out wherever it stands: 2024D:0131 becomes 20240131 and is then
        // split as a date.
        QTest::newRow("prefix inside") << "2024D:0131" << "2024-01-31";
        QTest::newRow("four digits") << "D:2024" << "2024";
        QTest::newRow("letters") << "yesterday" << "yesterday";
        // Only a value that is empty from the start reads "Not available"; one that becomes empty
        // when its prefix goes stays empty.
        QTest::newRow("prefix alone") << "D:" << "";
        QTest::newRow("missing") << "" << "Not available";
        // Eight leading digits are enough. The month 13 and the day 99 are not checked against a
        // calendar.
        QTest::newRow("no valid date") << "D:20241399" << "2024-13-99";
        QTest::newRow("lower-case prefix") << "d:20240131" << "d:20240131";
        QTest::newRow("seven digits then a letter") << "D:2024013x" << "2024013x";
        // Arabic-Indic digits do not count as digits here: the prefix goes, but no dashes are put
        // in.
        QTest::newRow("non-ASCII digits") << QString::fromUtf16(u"D:\u0662\u0660\u0662\u0664\u0660\u0661\u0663\u0661")
                                          << QString::fromUtf16(u"\u0662\u0660\u0662\u0664\u0660\u0661\u0663\u0661");
    }
    void pdf_date()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(clean_pdf_date(value), text);
    }

    void box_lines_data()
    {
        QTest::addColumn<Info>("info");
        QTest::addColumn<QStringList>("metadata_lines"); // lines 5 to 11
        // The line break in the subject gives it two lines in the box, so this row lists eight
        // lines for seven entries. The spaces around the title are kept, hence the two after its
        // colon.
        QTest::newRow("every entry set")
            << Info{{"Title", " Quarterly report "},
                    {"Author", QString::fromUtf16(u"Zoë Ångström")},
                    {"Subject", "Line one\nLine two"},
                    {"Creator", "Writer (test)"},
                    {"Producer", "<b>Producer</b>"},
                    {"CreationDate", "D:20240131123045+01'00'"},
                    {"ModDate", "D:20241399"}}
            << QStringList{"Title:  Quarterly report ",
                           QString::fromUtf16(u"Author: Zoë Ångström"),
                           "Subject: Line one",
                           "Line two",
                           "Creator: Writer (test)",
                           "Producer: <b>Producer</b>",
                           "Creation date: 2024-01-31",
                           "Modification date: 2024-13-99"};
        QTest::newRow("none") << Info{}
                              << QStringList{"Title: Not available",        "Author: Not available",
                                             "Subject: Not available",      "Creator: Not available",
                                             "Producer: Not available",     "Creation date: Not available",
                                             "Modification date: Not available"};
        // A single space counts as a value and is shown, while an empty entry reads like a missing
        // one. The bare date prefix leaves nothing after the colon.
        QTest::newRow("a space, an empty entry and a bare prefix")
            << Info{{"Title", " "}, {"Author", ""}, {"CreationDate", "D:"}}
            << QStringList{"Title:  ",
                           "Author: Not available",
                           "Subject: Not available",
                           "Creator: Not available",
                           "Producer: Not available",
                           "Creation date: ",
                           "Modification date: Not available"};
    }
    void box_lines()
    {
        QFETCH(Info, info);
        QFETCH(QStringList, metadata_lines);
        // The tags in the name would vanish or turn bold if the box read its text as markup. 3000
        // / 1024 is 2.93, hence the 2.9 KB expected below.
        const QString path =
            write_file(dir.filePath(QStringLiteral("<b>info<b> file.pdf")), pdf_with_info(info, 3, 3000));
        auto viewer = viewer_with(path);
        QVERIFY(viewer->doc);

        DialogWatcher watcher;
        // Starts as a value other than the expected one, so the check at the end fails unless the
        // handler ran and saw plain text.
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::StandardButtons buttons;
        // Queued before the box opens, since it has to be answered while it is up. Its properties
        // are copied out here, before it is accepted.
        watcher.push([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            format = box->textFormat();
            buttons = box->standardButtons();
            DialogWatcher::accept()(w);
        });
        viewer->show_document_info();
        QCOMPARE(watcher.seen.size(), size_t(1));
        QCOMPARE(watcher.seen.front().title, QStringLiteral("Document Information"));
        const QStringList expected = QStringList{"File name: <b>info<b> file.pdf", "File size: 2.9 KB",
                                                 "Total pages: 3", ""} +
                                     metadata_lines + QStringList{"", "Full path:", path};
        QCOMPARE(watcher.seen.front().text.split(u'\n'), expected);
        // File names and titles come from outside and are shown as typed.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void no_box_without_a_document_or_its_file()
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("deleted.pdf"));
        write_pdf(path, uniform_pages(1));
        auto viewer = viewer_with(path);
        QVERIFY(viewer->doc);
        // The document is still open at this point, so the first call tests the missing file
        // alone; the call after closing tests the missing document.
        QFile::remove(path);
        DialogWatcher watcher;
        viewer->show_document_info();
        viewer->close_current_file();
        viewer->show_document_info();
        // Gives a box that opens late the chance to be seen before the watcher is checked.
        pump_events(100);
        QVERIFY(watcher.seen.empty());
    }
};

TOVIRA_TEST_MAIN(TestDocumentInfo)
#include "test_document_info.moc"
