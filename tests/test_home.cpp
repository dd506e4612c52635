// The home page: its card, its recent-file buttons and its logo.
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "app/home_logo.h"
#include "app/paths.h"
#include "app/pdf_viewer.h"
#include "document/recent_files_codec.h"
#include "fixtures.h"
#include "harness.h"
#include "viewer_fixture.h"

namespace {

// Where the tests plant the recent-file list. It lies in the application data directory, not in a
// test's temporary directory, so what one test or viewer writes there is still there for the next.
QString json_path() { return QDir(app_data_dir()).filePath(QStringLiteral("recent_files.json")); }

// The list is written before the viewer exists because the first home page takes its buttons from
// it. An empty list is written too: otherwise entries left by an earlier test would add a recent
// section to the card.
std::unique_ptr<PDFViewer> start_viewer(const QStringList &recent)
{
    write_file(json_path(), encode_recent_files(recent, native_line_separator()));
    auto viewer = open_viewer();
    pump_events(20);
    return viewer;
}

// Null when no home card is on screen, and the tests use that to tell whether a document has
// replaced the page. card_layout() and recent_buttons() dereference the result, so call them only
// while the home page shows.
QFrame *home_card(PDFViewer &viewer)
{
    return viewer.document_container->findChild<QFrame *>(QStringLiteral("HomeCard"));
}

QVBoxLayout *card_layout(PDFViewer &viewer) { return qobject_cast<QVBoxLayout *>(home_card(viewer)->layout()); }

// Gives null for an index past the end, for an item that is a spacer or a nested layout, and for a
// widget of another class. A non-null result thus proves both the position and the type.
template <typename T> T *widget_at(QLayout *layout, int index)
{
    return layout->itemAt(index) ? qobject_cast<T *>(layout->itemAt(index)->widget()) : nullptr;
}

// Reads the chips from left to right. The first item that is no proper chip replaces the whole
// result with its position, so a spacer at index 2 makes the caller's comparison fail showing "not
// a chip at 2" instead of a bare mismatch.
QStringList texts_in_row(QLayout *row)
{
    QStringList texts;
    for (int i = 0; i < row->count(); ++i) {
        auto *chip = qobject_cast<QLabel *>(row->itemAt(i)->widget());
        // The null check has to come first: a spacer or a widget that is no label leaves chip
        // null, and the later conditions dereference it.
        if (!chip || chip->objectName() != QLatin1String("HomeChip") || chip->minimumHeight() != 32 ||
            chip->alignment() != Qt::AlignCenter)
            return {QStringLiteral("not a chip at %1").arg(i)};
        texts.append(chip->text());
    }
    return texts;
}

// Searches the widget tree anew at each call. The pointers are the live buttons, so comparing two
// results shows whether the page was rebuilt in between.
QList<QPushButton *> recent_buttons(PDFViewer &viewer)
{
    return home_card(viewer)->findChildren<QPushButton *>(QStringLiteral("RecentFileButton"));
}

// Returns void because QVERIFY leaves the function with a plain return on failure. The single flat
// colour lets a test recognise the image after scaling.
void save_image(const QString &path, QSize size, QColor colour, const char *format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path, format));
}

} // namespace

// Each test starts its own viewer through start_viewer(), then inspects the widgets by layout
// position and object name or clicks them. The temporary directory is shared by all the tests and
// lasts as long as the object, so each test gives its files names of their own. The recent-file
// list is shared as well and is rewritten at every start.
class TestHome : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Walks the page from the outside in: the wrapper, the card centred in it, then the card's
    // items by index. Moving or inserting an item in the card shifts the indexes used here and in
    // the tests below.
    void card_without_recent_files()
    {
        auto viewer = start_viewer({});
        PDFViewer &v = *viewer;

        // Two items: the wrapper with the card, and a spacer after it.
        QCOMPARE(v.document_layout->count(), 2);
        QWidget *hero_wrap = v.document_layout->itemAt(0)->widget();
        QVERIFY(hero_wrap);
        QVERIFY(v.document_layout->itemAt(1)->spacerItem());
        auto *outer = qobject_cast<QVBoxLayout *>(hero_wrap->layout());
        QCOMPARE(outer->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(outer->spacing(), 0);
        QCOMPARE(outer->count(), 3);
        QVERIFY(outer->itemAt(0)->spacerItem() && outer->itemAt(2)->spacerItem());
        QCOMPARE(outer->itemAt(1)->widget(), home_card(v));
        QCOMPARE(outer->itemAt(1)->alignment(), Qt::AlignCenter);

        QFrame *card = home_card(v);
        QCOMPARE(card->maximumWidth(), 920);
        QVBoxLayout *layout = card_layout(v);
        QCOMPARE(layout->contentsMargins(), QMargins(44, 40, 44, 40));
        QCOMPARE(layout->spacing(), 18);
        // The six are the logo row, the body text, two chip rows, the button row and the hint.
        QCOMPARE(layout->count(), 6); // no recent section: the hint follows the button row

        QLayout *logo_row = layout->itemAt(0)->layout();
        QCOMPARE(logo_row->spacing(), 16);
        QCOMPARE(logo_row->alignment(), Qt::AlignCenter);
        QCOMPARE(widget_at<QLabel>(logo_row, 0)->alignment(), Qt::AlignCenter);
        QLayout *title_block = logo_row->itemAt(1)->layout();
        QCOMPARE(title_block->spacing(), 4);
        auto *title = widget_at<QLabel>(title_block, 0);
        auto *subtitle = widget_at<QLabel>(title_block, 1);
        QCOMPARE(title->objectName(), QStringLiteral("HomeTitle"));
        QCOMPARE(title->text(), QStringLiteral("ToviraPDF"));
        QCOMPARE(subtitle->objectName(), QStringLiteral("HomeSubtitle"));
        QCOMPARE(subtitle->text(), QStringLiteral("Absolutely free PDF viewer."));

        auto *body = widget_at<QLabel>(layout, 1);
        QCOMPARE(body->objectName(), QStringLiteral("HomeBody"));
        QVERIFY(body->wordWrap());
        QCOMPARE(body->alignment(), Qt::AlignCenter);
        QCOMPARE(body->text(), QStringLiteral("Open, read, search, print, and navigate PDF files with a clean, "
                                              "lightweight experience. When no file is loaded, ToviraPDF now shows a "
                                              "proper landing page instead of looking like an opened document."));

        for (int row = 2; row <= 3; ++row) {
            QCOMPARE(layout->itemAt(row)->layout()->spacing(), 10);
            QCOMPARE(layout->itemAt(row)->layout()->alignment(), Qt::AlignCenter);
        }
        QCOMPARE(texts_in_row(layout->itemAt(2)->layout()),
                 (QStringList{"Fast Startup", "Search", "Print", "Themes", "Drag & Drop"}));
        QCOMPARE(texts_in_row(layout->itemAt(3)->layout()),
                 (QStringList{"Thumbnail Sidebar", "Fullscreen", "Recent Files", "Shortcuts"}));

        QLayout *cta_row = layout->itemAt(4)->layout();
        QCOMPARE(cta_row->alignment(), Qt::AlignCenter);
        QCOMPARE(cta_row->spacing(), 12);
        auto *cta = widget_at<QPushButton>(cta_row, 0);
        QCOMPARE(cta->text(), QStringLiteral("Open PDF"));
        QCOMPARE(cta->objectName(), QStringLiteral("PrimaryCTA"));
        // The height is at least what the stylesheet's button rule gives.
        QCOMPARE(cta->minimumWidth(), 160);
        QVERIFY(cta->minimumHeight() >= 40);

        auto *hint = widget_at<QLabel>(layout, 5);
        QCOMPARE(hint->objectName(), QStringLiteral("HomeHint"));
        QCOMPARE(hint->alignment(), Qt::AlignCenter);
        QCOMPARE(hint->text(), QString::fromUtf8("Shortcuts: Ctrl+O open \u2022 Ctrl+P print \u2022 Ctrl+F search "
                                                 "\u2022 Ctrl+W close file \u2022 F11 fullscreen"));

        // Searched by name through the whole card, so a recent section would be found even outside
        // its usual place.
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("HomeSectionTitle")));
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("RecentFilesBox")));

        // The controls are in their no-document state.
        QCOMPARE(v.windowTitle(), QStringLiteral("ToviraPDF"));
        QVERIFY(!v.thumbnail_list->isVisible());
        QVERIFY(!v.search_box->isEnabled() && !v.page_spin->isEnabled() && !v.print_button->isEnabled());
        QCOMPARE(v.statusBar()->currentMessage(), QStringLiteral("Ready"));
    }

    // Seven real files are listed, newest first, and the card may show five of them in that order.
    void five_buttons_for_the_newest_of_seven()
    {
        QStringList seven;
        for (int i = 1; i <= 7; ++i)
            seven.append(write_file(dir.filePath(QStringLiteral("recent %1 & co.pdf").arg(i))));
        auto viewer = start_viewer(seven);
        QVBoxLayout *layout = card_layout(*viewer);
        // The six items of the plain card plus the section title at 5 and the box at 6, which push
        // the hint from 5 to 7.
        QCOMPARE(layout->count(), 8);

        auto *section = widget_at<QLabel>(layout, 5);
        QCOMPARE(section->objectName(), QStringLiteral("HomeSectionTitle"));
        QCOMPARE(section->text(), QStringLiteral("Recent Files"));
        QCOMPARE(section->alignment(), Qt::AlignCenter);
        auto *box = widget_at<QFrame>(layout, 6);
        QCOMPARE(box->objectName(), QStringLiteral("RecentFilesBox"));
        QCOMPARE(box->layout()->contentsMargins(), QMargins(14, 14, 14, 14));
        QCOMPARE(box->layout()->spacing(), 8);
        QCOMPARE(widget_at<QLabel>(layout, 7)->objectName(), QStringLiteral("HomeHint"));

        QCOMPARE(box->layout()->count(), 5);
        for (int i = 0; i < 5; ++i) {
            auto *button = widget_at<QPushButton>(box->layout(), i);
            QCOMPARE(button->objectName(), QStringLiteral("RecentFileButton"));
            // Button 0 stands for "recent 1 & co.pdf" and button 4 for "recent 5 & co.pdf"; the
            // last two files get none. The text is the bare file name, while the tooltip carries
            // the full path.
            QCOMPARE(button->text(), QStringLiteral("recent %1 & co.pdf").arg(i + 1));
            QCOMPARE(button->toolTip(), seven.at(i));
        }
    }

    // The PNG is green and the ICO blue, so the colour of the result tells which file was used.
    // Sizes follow from fitting the image into 88 x 88 with its proportions kept, enlarging if
    // need be: 200 x 100 shrinks by 0.44 to 88 x 44, 20 x 40 grows by 2.2 to 44 x 88, and the 64 x
    // 64 ICO grows to 88 x 88.
    void logo_fallbacks_data()
    {
        QTest::addColumn<QSize>("png");     // invalid: missing
        QTest::addColumn<bool>("png_broken");
        QTest::addColumn<bool>("ico");
        QTest::addColumn<QSize>("expected"); // invalid: no logo
        QTest::addColumn<QColor>("colour");
        // The ICO is present here too, so a green result proves that the PNG takes precedence.
        QTest::newRow("wide png") << QSize(200, 100) << false << true << QSize(88, 44) << QColor(Qt::green);
        QTest::newRow("small tall png") << QSize(20, 40) << false << true << QSize(44, 88) << QColor(Qt::green);
        QTest::newRow("png missing") << QSize() << false << true << QSize(88, 88) << QColor(Qt::blue);
        QTest::newRow("png broken") << QSize() << true << true << QSize(88, 88) << QColor(Qt::blue);
        QTest::newRow("both missing") << QSize() << false << false << QSize() << QColor();
        QTest::newRow("png broken, ico missing") << QSize() << true << false << QSize() << QColor();
    }
    void logo_fallbacks()
    {
        QFETCH(QSize, png);
        QFETCH(bool, png_broken);
        QFETCH(bool, ico);
        QFETCH(QSize, expected);
        QFETCH(QColor, colour);
        // A new directory for every row, so a file from one row cannot stand in for one that the
        // next row wants missing.
        QTemporaryDir assets;
        const QString png_path = assets.filePath(QStringLiteral("ToviraPDF_icon_256.png"));
        const QString ico_path = assets.filePath(QStringLiteral("ToviraPDF.ico"));
        if (png.isValid())
            save_image(png_path, png, Qt::green, "PNG");
        // The file exists and begins like a PNG but cannot be decoded, which separates a fallback
        // on failed loading from one on a missing file. The inner block closes the file, and so
        // flushes it, before the logo is loaded.
        if (png_broken) {
            QFile file(png_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG\r\n\x1a\n not really an image");
        }
        if (ico)
            save_image(ico_path, QSize(64, 64), Qt::blue, "ICO");

        const QPixmap logo = load_home_logo({png_path, ico_path});
        // Handled apart because the sizes would not compare equal: a null pixmap reports 0 x 0,
        // while a default QSize is -1 x -1.
        if (!expected.isValid()) {
            QVERIFY(logo.isNull());
            return;
        }
        QCOMPARE(logo.size(), expected);
        // Sampled at the centre, for instance at (44, 22) of 88 x 44, away from edges that scaling
        // may blend.
        QCOMPARE(logo.toImage().pixelColor(expected.width() / 2, expected.height() / 2), colour);
    }

    // Holds whether or not the assets are installed, since the label is compared with what
    // load_home_logo() yields for the same candidates. Their order matters: PNG first, then ICO.
    void card_shows_the_installed_logo_or_none()
    {
        auto viewer = start_viewer({});
        auto *logo = widget_at<QLabel>(card_layout(*viewer)->itemAt(0)->layout(), 0);
        const QPixmap expected = load_home_logo(home_logo_candidates());
        QCOMPARE(logo->pixmap().isNull(), expected.isNull());
        QCOMPARE(logo->pixmap().size(), expected.size());
        QCOMPARE(home_logo_candidates(),
                 (QStringList{resource_path(QStringLiteral("assets/ToviraPDF_icon_256.png")),
                              resource_path(QStringLiteral("assets/ToviraPDF.ico"))}));
    }

    // The file must exist while the viewer starts and disappear only afterwards, so that the
    // button is there to be clicked.
    void vanished_recent_file_is_reported_and_its_button_stays()
    {
        const QString gone = write_file(dir.filePath(QStringLiteral("vanished.pdf")));
        auto viewer = start_viewer({gone});
        QFile::remove(gone);
        QPushButton *button = recent_buttons(*viewer).value(0);
        QVERIFY(button);

        DialogWatcher watcher;
        // The answer is queued before the click, ready for when the message appears.
        watcher.push(DialogWatcher::accept());
        QTest::mouseClick(button, Qt::LeftButton);
        pump_events(100);
        QCOMPARE(watcher.seen.size(), size_t(1));
        QCOMPARE(watcher.seen.front().title, QStringLiteral("File not found"));
        QCOMPARE(watcher.seen.front().text, QStringLiteral("The recent file is no longer available:\n") + gone);
        // Compares pointers, so a rebuilt button with the same text would fail. The entry also
        // stays in the list, and no document is opened.
        QCOMPARE(recent_buttons(*viewer), QList<QPushButton *>{button});
        QCOMPARE(viewer->recent_files, QStringList{gone});
        QVERIFY(!viewer->doc);
    }

    // The button must carry its path itself: by the time of the click, the list it came from has
    // been emptied.
    void recent_button_opens_its_file_even_after_clearing()
    {
        const QString pdf = QDir(dir.path()).filePath(QStringLiteral("click me.pdf"));
        write_pdf(pdf, uniform_pages(3));
        auto viewer = start_viewer({pdf});
        viewer->clear_recent_files();
        QPushButton *button = recent_buttons(*viewer).value(0);
        QVERIFY(button); // the page on screen is not rebuilt by clearing

        QTest::mouseClick(button, Qt::LeftButton);
        pump_events(100);
        QVERIFY(viewer->doc);
        QCOMPARE(viewer->file_path, pdf);
        QVERIFY(!home_card(*viewer));
    }

    // Cancelling the dialog must leave the home page in place.
    void open_button_runs_the_file_dialog()
    {
        auto viewer = start_viewer({});
        DialogWatcher watcher;
        watcher.push(DialogWatcher::reject());
        QTest::mouseClick(home_card(*viewer)->findChild<QPushButton *>(QStringLiteral("PrimaryCTA")),
                          Qt::LeftButton);
        pump_events(300);
        QCOMPARE(watcher.seen.size(), size_t(1));
        QCOMPARE(watcher.seen.front().title, QStringLiteral("Open PDF"));
        QVERIFY(home_card(*viewer));
    }

    void closing_a_document_brings_the_home_page_back()
    {
        const QString pdf = QDir(dir.path()).filePath(QStringLiteral("closing.pdf"));
        write_pdf(pdf, uniform_pages(4));
        auto viewer = start_viewer({});
        viewer->open_pdf(pdf);
        pump_events(50);
        // Checked while the document is open, so that the maximum of 1 after closing is known to
        // be a reset and not a value that never changed.
        QCOMPARE(viewer->page_spin->maximum(), 4);

        viewer->close_current_file();
        pump_events(50);
        QVERIFY(home_card(*viewer));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("ToviraPDF"));
        QCOMPARE(viewer->page_spin->value(), 1);
        // With no document the spin box still goes up to 1, although the label beside it reads "/
        // 0".
        QCOMPARE(viewer->page_spin->maximum(), 1);
        QCOMPARE(viewer->total_pages_label->text(), QStringLiteral("/ 0"));
        QCOMPARE(viewer->search_count_label->text(), QStringLiteral("0"));
        QCOMPARE(viewer->thumbnail_list->count(), 0);
        QVERIFY(!viewer->thumbnail_list->isVisible());
        QCOMPARE(viewer->statusBar()->currentMessage(), QStringLiteral("PDF closed."));
        // The page is built afresh, so the file just opened is now listed.
        QCOMPARE(recent_buttons(*viewer).size(), 1);
        // The viewer started with an empty list, so this one entry can only come from opening the
        // file.
        QCOMPARE(recent_buttons(*viewer).first()->toolTip(), pdf);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it; without that the meta-object code would be missing at link time.
TOVIRA_TEST_MAIN(TestHome)
#include "test_home.moc"
