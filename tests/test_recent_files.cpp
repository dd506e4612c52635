// The recent-files list: its file format, its rules of adding and loading,
// the submenu, and saving that never leaves a broken file.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "app/paths.h"
#include "app/pdf_viewer.h"
#include "document/recent_files_codec.h"
#include "fixtures.h"
#include "harness.h"

namespace {

// Built from the same app_data_dir() for every test, so a test can plant a file before a viewer
// starts and inspect it afterwards.
QString json_path() { return QDir(app_data_dir()).filePath(QStringLiteral("recent_files.json")); }

// A file that cannot be opened gives the same empty array as an empty file, so callers compare the
// result with content they know is not empty.
QByteArray read_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A viewer as at start-up, with its submenu filled as the menu bar does.
std::unique_ptr<PDFViewer> start_viewer()
{
    auto viewer = std::make_unique<PDFViewer>();
    // Replaced by an empty function so that nothing a viewer calls through it can act on the test
    // process.
    viewer->terminate_process = [] {};
    viewer->update_recent_menu();
    return viewer;
}

// The texts come in menu order, newest file first. The "No recent files" placeholder is an action
// too, so an empty list gives one text and not none.
QStringList entry_texts(const PDFViewer &viewer)
{
    QStringList texts;
    for (QAction *entry : viewer.recent_menu->actions())
        texts.append(entry->text());
    return texts;
}

// Makes a folder refuse new files for the length of a test. chmod is enough
// for ordinary users; root ignores it, so the immutable flag is used then.
class UnwritableFolder {
public:
    // Works in two stages: permissions are dropped, then a real attempt to create a file decides
    // whether the immutable flag is needed as well. Either stage can fail without an error, so the
    // test has to ask refuses_writes() before relying on the folder.
    explicit UnwritableFolder(const QString &path) : path_(path)
    {
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (!can_create_file())
            return;
        // The descriptor stays open for the object's lifetime because the destructor clears the
        // flag through it.
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The current flags are read first so that only the immutable bit changes. On a file
        // system without such flags the call fails and the folder stays writable.
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            // Set only when the flag was really applied, so the destructor does not touch flags
            // this object never changed.
            immutable_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // The immutable flag has to go before the permissions are restored, because an immutable
    // folder refuses permission changes as well. If it stayed set, later tests could not save and
    // the folder could not be deleted.
    ~UnwritableFolder()
    {
        if (immutable_) {
            int flags = 0;
            ::ioctl(fd_, FS_IOC_GETFLAGS, &flags);
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0)
            ::close(fd_);
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool refuses_writes() { return !can_create_file(); }

private:
    // Tries the real operation and does not look at permission bits, which say nothing about what
    // root may do. The probe file is removed again, so the folder listing stays as it was.
    bool can_create_file()
    {
        const QString probe = QDir(path_).filePath(QStringLiteral(".probe"));
        QFile file(probe);
        const bool created = file.open(QIODevice::WriteOnly);
        file.close();
        if (created)
            QFile::remove(probe);
        return created;
    }
    QString path_;
    // Stays -1 when the permissions alone were enough or the folder could not be opened; the
    // destructor then has nothing to close.
    int fd_ = -1;
    bool immutable_ = false;
};

// Files beyond `bytes` bytes cannot be written by this process while it lives,
// the way a full disk refuses them.
class FileSizeLimit {
public:
    // The limit covers the whole process, so the object should live only around the write under
    // test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write fails with an error that the saving code can handle.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Only the soft limit is lowered. The hard limit is copied unchanged, because an ordinary
        // user could not raise it again in the destructor.
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the signal handler returns, so no write in between can meet the
    // low limit with the fatal default action in place.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

} // namespace

// The temporary folder belongs to the test object and is shared by all its tests, so files made by
// one test are still there for the next. The JSON list lies outside it, in the app data folder,
// and is reset separately.
class TestRecentFiles : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // An existing (empty) file to list.
    QString make_file(const QString &name) { return write_file(dir.filePath(name)); }

private slots:
    // QTest calls this before every test function and every data row, so each starts without a
    // saved list. It removes files and links but not a folder, so a test that puts a folder at
    // this path must remove it itself.
    void init() { QFile::remove(json_path()); }

    // The expected literals include the surrounding quotes and pass through C++ escaping as well:
    // "\\\\" in the source stands for two backslashes in the file, which JSON reads as one.
    void string_escapes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("literal");
        QTest::newRow("plain") << QStringLiteral("/home/ann/report.pdf") << QByteArray("\"/home/ann/report.pdf\"");
        QTest::newRow("backslashes and quotes")
            << QStringLiteral("C:\\Docs\\\"q\".pdf") << QByteArray("\"C:\\\\Docs\\\\\\\"q\\\".pdf\"");
        QTest::newRow("short control escapes")
            << QStringLiteral("a\bb\fc\nd\re\tf") << QByteArray("\"a\\bb\\fc\\nd\\re\\tf\"");
        QTest::newRow("other control characters")
            << QString::fromUtf16(u"\u0001x\u001f") << QByteArray("\"\\u0001x\\u001f\"");
        QTest::newRow("non-ASCII letters")
            << QString::fromUtf16(u"/tmp/Überblick_日本.pdf") << QByteArray("\"/tmp/\\u00dcberblick_\\u65e5\\u672c.pdf\"");
        // U+1F600 needs two UTF-16 units, D83D and DE00, and each is written as its own escape in
        // lower-case hex.
        QTest::newRow("above U+FFFF") << QString::fromUtf16(u"x😀y") << QByteArray("\"x\\ud83d\\ude00y\"");
        // JSON would allow this character unescaped, but the encoder writes it as an escape.
        QTest::newRow("DEL") << QString::fromUtf16(u"a\u007fb") << QByteArray("\"a\\u007fb\"");
        QTest::newRow("tilde and solidus kept") << QStringLiteral("~/a b/c") << QByteArray("\"~/a b/c\"");
    }
    void string_escapes()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, literal);
        QCOMPARE(json_string_literal(path), literal);
        // The path must also survive a round trip through a whole file. The loop below checks that
        // the file is pure ASCII, so its bytes mean the same in any encoding that extends ASCII.
        const QByteArray file = encode_recent_files({path}, "\n");
        QCOMPARE(decode_recent_files(file), QStringList{path});
        for (char byte : file)
            QVERIFY(static_cast<unsigned char>(byte) < 0x80);
    }

    // Pins the layout byte for byte: two spaces of indent, the given separator between lines, none
    // after the closing bracket, and a bare "[]" for an empty list.
    void exact_file_bytes()
    {
        const QStringList two = {QStringLiteral("/a/one.pdf"), QStringLiteral("/b/two.pdf")};
        QCOMPARE(encode_recent_files(two, "\n"), QByteArray("[\n  \"/a/one.pdf\",\n  \"/b/two.pdf\"\n]"));
        QCOMPARE(encode_recent_files(two, "\r\n"), QByteArray("[\r\n  \"/a/one.pdf\",\r\n  \"/b/two.pdf\"\r\n]"));
        QCOMPARE(encode_recent_files({QStringLiteral("/a")}, "\n"), QByteArray("[\n  \"/a\"\n]"));
        QCOMPARE(encode_recent_files({}, "\n"), QByteArray("[]"));
        QCOMPARE(QByteArray(native_line_separator().data(), native_line_separator().size()), QByteArray("\n"));
    }

    // One fault anywhere rejects the whole file; the good entries before it are not rescued. For
    // example, ["/tmp", 01] gives an empty list although its first string is valid.
    void unreadable_content_gives_empty_list_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[\"/tmp\"]");
        QTest::newRow("broken") << QByteArray("[\"/tmp\",");
        QTest::newRow("trailing garbage") << QByteArray("[\"/tmp\"] x");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("invalid UTF-8 inside a string") << QByteArray("[\"/tmp\xff\"]");
        QTest::newRow("object") << QByteArray("{\"files\": [\"/tmp\"]}");
        QTest::newRow("string") << QByteArray("\"/tmp\"");
        // Qt's own reader takes these; JSON does not.
        QTest::newRow("backslash-x escape") << QByteArray("[\"/tmp\", \"\\x41\"]");
        QTest::newRow("unknown escape") << QByteArray("[\"/tmp\\q\"]");
        QTest::newRow("short unicode escape") << QByteArray("[\"/tmp\\u12\"]");
        QTest::newRow("raw tab in a string") << QByteArray("[\"/tmp\t\"]");
        // The length is given because the constructor would otherwise stop at the NUL. The nine
        // bytes are [, a quote, the four of /tmp, the NUL, a quote and ].
        QTest::newRow("raw NUL in a string") << QByteArray("[\"/tmp\0\"]", 9);
        QTest::newRow("trailing comma") << QByteArray("[\"/tmp\",]");
        QTest::newRow("missing comma") << QByteArray("[\"/tmp\" \"/tmp\"]");
        QTest::newRow("leading zero") << QByteArray("[\"/tmp\", 01]");
        QTest::newRow("bare fraction") << QByteArray("[\"/tmp\", .5]");
        QTest::newRow("plus sign") << QByteArray("[\"/tmp\", +1]");
        QTest::newRow("exponent without digits") << QByteArray("[\"/tmp\", 1e]");
        QTest::newRow("NaN") << QByteArray("[\"/tmp\", NaN]");
        QTest::newRow("single quotes") << QByteArray("['/tmp']");
        QTest::newRow("truncated literal") << QByteArray("[\"/tmp\", tru]");
        QTest::newRow("form feed as space") << QByteArray("[\"/tmp\"\f]");
        QTest::newRow("no-break space as space") << QByteArray("[\xc2\xa0\"/tmp\"]");
        QTest::newRow("object key not a string") << QByteArray("[\"/tmp\", {1: 2}]");
        // With the outer array this is 301 levels deep.
        QTest::newRow("nesting deeper than 256") << "[\"/tmp\", " + QByteArray(300, '[') + QByteArray(300, ']') + "]";
        // These three bytes would decode to U+D800, half of a surrogate pair, which valid UTF-8
        // may not contain.
        QTest::newRow("encoded surrogate") << QByteArray("[\"/tmp\xed\xa0\x80\"]");
        // C0 AF spells "/" in two bytes where one is enough, and UTF-8 forbids such longer forms.
        QTest::newRow("overlong slash") << QByteArray("[\"/tmp\xc0\xaf\"]");
    }
    void unreadable_content_gives_empty_list()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(decode_recent_files(bytes), QStringList());
        write_file(json_path(), bytes);
        // Loading drops entries that do not exist. If /tmp were missing, the viewer's list would
        // be empty even with a decoder that wrongly accepted these bytes.
        QVERIFY(QFileInfo::exists(QStringLiteral("/tmp")));
        QCOMPARE(start_viewer()->recent_files, QStringList());
    }

    void strings_kept_in_file_order_with_repeats()
    {
        // Only strings directly in the outer array count: "y" and "c" are nested and left out,
        // numbers and literals are skipped, and the second "b" stays. The next case nests 255
        // arrays inside the outer one, which makes 256 levels, the deepest still accepted.
        QCOMPARE(decode_recent_files("[ \"b\", 1, null, \"a\", {\"x\": \"y\"}, \"b\", [\"c\"], true ]"),
                 (QStringList{"b", "a", "b"}));
        // All of JSON is read, not only what this program writes.
        QCOMPARE(decode_recent_files("\r\n\t[\"a\\/b\", -0.5e+3, 0, 1E-2, {\"k\": [false, {}], \"\": []},"
                                     " \"\\u00DC\\u00fc\", " +
                                     QByteArray(255, '[') + QByteArray(255, ']') + ", \"\\\"\\\\\"]\n"),
                 (QStringList{"a/b", QString::fromUtf16(u"\u00dc\u00fc"), "\"\\"}));
        QCOMPARE(decode_recent_files("[]"), QStringList());
        // A number beyond a double's range is still JSON (Qt's reader refuses it).
        QCOMPARE(decode_recent_files("[\"b\", -0.5e+39999199999999999999]"), QStringList{"b"});
    }

    void first_start_writes_nothing_and_lists_nothing()
    {
        auto viewer = start_viewer();
        QCOMPARE(viewer->recent_files, QStringList());
        QCOMPARE(entry_texts(*viewer), QStringList{"No recent files"});
        QVERIFY(!viewer->recent_menu->actions().first()->isEnabled());
        // Starting up only reads. The file first appears when a list is saved.
        QVERIFY(!QFileInfo::exists(json_path()));
        // As a child of the viewer, the submenu is deleted together with it.
        QCOMPARE(viewer->recent_menu->parent(), viewer.get());
    }

    void addition_moves_the_first_repeat_to_the_front()
    {
        const QString a = make_file(QStringLiteral("a.pdf"));
        const QString b = make_file(QStringLiteral("b.pdf"));
        // The repeat is planted through the file, since loading keeps repeats.
        write_file(json_path(), encode_recent_files({a, b, a}, "\n"));
        auto viewer = start_viewer();
        QCOMPARE(viewer->recent_files, (QStringList{a, b, a}));

        // Only the first match is taken out before the path goes to the front, so a, b, a stays as
        // it is. Adding b then gives b, a, a: both copies of a survive.
        viewer->add_recent_file(a);
        QCOMPARE(viewer->recent_files, (QStringList{a, b, a}));
        viewer->add_recent_file(b);
        QCOMPARE(viewer->recent_files, (QStringList{b, a, a}));
        QCOMPARE(read_bytes(json_path()), encode_recent_files({b, a, a}, "\n"));

        // Entries are compared as exact texts.
        viewer->add_recent_file(QStringLiteral("/x/A.pdf"));
        // Neither /x file exists, yet both are listed: adding does not check the disk, and names
        // that differ only in case are separate entries.
        viewer->add_recent_file(QStringLiteral("/x/a.pdf"));
        QCOMPARE(viewer->recent_files.mid(0, 2), (QStringList{"/x/a.pdf", "/x/A.pdf"}));
        QCOMPARE(entry_texts(*viewer), (QStringList{"a.pdf", "A.pdf", "b.pdf", "a.pdf", "a.pdf"}));
    }

    void eleventh_file_drops_the_oldest()
    {
        auto viewer = start_viewer();
        QStringList added;
        for (int i = 1; i <= 11; ++i) {
            // Prepending keeps this list newest first, like the viewer's own. After eleven
            // additions f1.pdf is last, and the first ten are what should remain.
            added.prepend(make_file(QStringLiteral("f%1.pdf").arg(i)));
            viewer->add_recent_file(added.first());
        }
        const QStringList newest_ten = added.mid(0, 10);
        QCOMPARE(viewer->recent_files, newest_ten);
        QCOMPARE(decode_recent_files(read_bytes(json_path())), newest_ten);
        QCOMPARE(viewer->recent_menu->actions().size(), 10);
        QVERIFY(!viewer->recent_files.contains(QDir(dir.path()).filePath(QStringLiteral("f1.pdf"))));
    }

    // A file written by other means with more than ten entries gives the
    // first ten that exist: the menu never grows with the file.
    void long_file_gives_the_first_ten_that_exist()
    {
        QStringList twelve;
        for (int i = 1; i <= 12; ++i)
            twelve.append(make_file(QStringLiteral("long%1.pdf").arg(i)));
        // The missing file comes first to show that a skipped entry does not use up one of the ten
        // places.
        QStringList listed = {QStringLiteral("/nonexistent/first.pdf")};
        listed += twelve;
        // Short entries, so that 100,000 of them stay within the size a file may have.
        for (int i = 0; i < 100000; ++i)
            listed.append(i % 2 ? QStringLiteral("x") : QString());
        // An empty entry takes 6 bytes in the file and "x" takes 7, so the filler comes to about
        // 650,000 bytes, below the 1 MiB (1,048,576 bytes) that loading accepts.
        write_file(json_path(), encode_recent_files(listed, "\n"));
        auto viewer = start_viewer();
        QCOMPARE(viewer->recent_files, twelve.mid(0, 10));
        QCOMPARE(viewer->recent_menu->actions().size(), 10);
        QCOMPARE(viewer->recent_menu->actions().last()->toolTip(), twelve.at(9));

        const QString fresh = make_file(QStringLiteral("fresh.pdf"));
        viewer->add_recent_file(fresh);
        const QStringList expected = QStringList{fresh} + twelve.mid(0, 9);
        QCOMPARE(viewer->recent_files, expected);
        QCOMPARE(viewer->recent_menu->actions().size(), 10);
        // Saving writes only the list in memory, so the first addition also shrinks the long file
        // to ten entries.
        QCOMPARE(decode_recent_files(read_bytes(json_path())), expected);
    }

    // Only a regular file of at most 1 MiB is read: a FIFO would block the
    // start-up for ever and a link to /dev/zero would fill the memory.
    void only_a_small_regular_file_is_read_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listed");
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("link to /dev/zero") << "zero" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("1 MiB") << "1MiB" << true;
        QTest::newRow("1 MiB and a byte") << "1MiB+1" << false;
        QTest::newRow("link to a regular file") << "link" << true;
    }
    void only_a_small_regular_file_is_read()
    {
        QFETCH(QString, kind);
        QFETCH(bool, listed);
        const QString entry = make_file(QStringLiteral("small.pdf"));
        const QByteArray list = encode_recent_files({entry}, "\n");
        // Puts spaces before the closing bracket until the file has exactly the wanted size: (L -
        // 1) + (size - L) + 1 = size, where L is the length of the list. The content stays valid
        // JSON, so only the size can decide the outcome.
        auto padded = [&](qsizetype size) { return list.left(list.size() - 1) + QByteArray(size - list.size(), ' ') + "]"; };
        const QByteArray target = QFile::encodeName(json_path());
        if (kind == "fifo") {
            // Nothing ever writes to this FIFO, so a loader that opened it in the ordinary way
            // would hang here and not fail a check.
            QVERIFY(::mkfifo(target.constData(), 0600) == 0);
        } else if (kind == "zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), json_path()));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(json_path()));
        } else if (kind == "1MiB") {
            write_file(json_path(), padded(1 << 20));
        } else if (kind == "1MiB+1") {
            write_file(json_path(), padded((1 << 20) + 1));
        } else {
            // The link is followed, and its target is what has to be a small regular file. This is
            // why a link to a list is read while one to a device is not.
            const QString real = write_file(dir.filePath(QStringLiteral("elsewhere.json")), list);
            QVERIFY(QFile::link(real, json_path()));
        }
        // The list is copied out and the planted item removed before comparing, because a failed
        // QCOMPARE returns at once and init() could not delete a left-over folder.
        const QStringList loaded = start_viewer()->recent_files;
        if (kind == "folder")
            QVERIFY(QDir().rmdir(json_path()));
        else
            QVERIFY(QFile::remove(json_path()));
        QCOMPARE(loaded, listed ? QStringList{entry} : QStringList());
    }

    void vanished_entry_missing_after_restart_but_kept_in_file()
    {
        const QString kept = make_file(QStringLiteral("kept.pdf"));
        const QString gone = make_file(QStringLiteral("gone.pdf"));
        {
            // The inner block ends this viewer before the next one starts, which stands for
            // closing and restarting the program.
            auto viewer = start_viewer();
            viewer->add_recent_file(kept);
            viewer->add_recent_file(gone);
        }
        const QByteArray before = read_bytes(json_path());
        QFile::remove(gone);
        auto viewer = start_viewer();
        QCOMPARE(viewer->recent_files, QStringList{kept});
        QCOMPARE(entry_texts(*viewer), QStringList{"kept.pdf"});
        // Missing files are filtered in memory only. Loading does not write the shorter list back,
        // so a file that returns before the next save is listed again.
        QCOMPARE(read_bytes(json_path()), before);
    }

    void non_ascii_path_comes_back_after_restart()
    {
        const QString path = make_file(QString::fromUtf16(u"Überblick 日本 😀.pdf"));
        start_viewer()->add_recent_file(path);
        const QByteArray bytes = read_bytes(json_path());
        // Only the end of the entry is checked, because the temporary folder in front of it
        // differs from run to run.
        QVERIFY(bytes.contains("\\u00dcberblick \\u65e5\\u672c \\ud83d\\ude00.pdf\""));
        QCOMPARE(start_viewer()->recent_files, QStringList{path});
    }

    void clearing_writes_an_empty_list()
    {
        auto viewer = start_viewer();
        viewer->add_recent_file(make_file(QStringLiteral("c.pdf")));
        viewer->clear_recent_files();
        // Clearing saves an empty array and does not delete the file.
        QCOMPARE(read_bytes(json_path()), QByteArray("[]"));
        QCOMPARE(entry_texts(*viewer), QStringList{"No recent files"});
        QVERIFY(!viewer->recent_menu->actions().first()->isEnabled());
        QCOMPARE(viewer->statusBar()->currentMessage(), QStringLiteral("Recent files cleared."));
    }

    void entries_show_base_names_with_full_paths_as_tips()
    {
        QDir(dir.path()).mkpath(QStringLiteral("one"));
        QDir(dir.path()).mkpath(QStringLiteral("two"));
        const QString first = make_file(QStringLiteral("one/same.pdf"));
        const QString second = make_file(QStringLiteral("two/same.pdf"));
        auto viewer = start_viewer();
        viewer->add_recent_file(first);
        viewer->add_recent_file(second);
        const QList<QAction *> entries = viewer->recent_menu->actions();
        QCOMPARE(entry_texts(*viewer), (QStringList{"same.pdf", "same.pdf"}));
        // The newest file comes first, so entry 0 belongs to the second addition. Both entries
        // have the same text, and only the tip tells them apart.
        QCOMPARE(entries.at(0)->toolTip(), second);
        QCOMPARE(entries.at(1)->toolTip(), first);
        // The paths are stored on the actions, but the menu itself is not set to show them as
        // tips.
        QVERIFY(!viewer->recent_menu->toolTipsVisible());
    }

    void menu_entry_opens_its_file_and_survives_the_rebuild()
    {
        const QString pdf = QDir(dir.path()).filePath(QStringLiteral("menu.pdf"));
        // A real two-page PDF is needed because this entry gets opened; the files from make_file
        // are empty and serve only for listing.
        write_pdf(pdf, uniform_pages(2));
        const QString other = make_file(QStringLiteral("other.pdf"));
        auto viewer = start_viewer();
        viewer->resize(1100, 800);
        viewer->show();
        viewer->add_recent_file(pdf);
        viewer->add_recent_file(other);

        // Opening rebuilds the submenu from inside the entry's own signal.
        viewer->recent_menu->actions().at(1)->trigger();
        // Lets work queued during the rebuild run before the checks, so that a late crash would
        // show up in this test.
        pump_events(50);
        QVERIFY(viewer->doc);
        QCOMPARE(viewer->file_path, pdf);
        QCOMPARE(viewer->recent_files, (QStringList{pdf, other}));
        QCOMPARE(entry_texts(*viewer), (QStringList{"menu.pdf", "other.pdf"}));
    }

    void menu_entry_for_a_vanished_file_reports_it_and_stays()
    {
        const QString gone = make_file(QStringLiteral("menu_gone.pdf"));
        auto viewer = start_viewer();
        viewer->add_recent_file(gone);
        QFile::remove(gone);
        DialogWatcher watcher;
        // The answer is queued before the trigger because the checks straight after it expect the
        // dialog to have been seen by the time trigger() returns.
        watcher.push(DialogWatcher::accept());
        viewer->recent_menu->actions().first()->trigger();
        QCOMPARE(watcher.seen.size(), size_t(1));
        QCOMPARE(watcher.seen.front().title, QStringLiteral("File not found"));
        QCOMPARE(watcher.seen.front().text, QStringLiteral("The file could not be found:\n") + gone);
        // A failed opening neither removes the entry nor reorders the list.
        QCOMPARE(viewer->recent_files, QStringList{gone});
    }

    void read_only_folder_keeps_the_file_and_updates_the_menu()
    {
        const QString before_path = make_file(QStringLiteral("before.pdf"));
        const QString during_path = make_file(QStringLiteral("during.pdf"));
        // The old list has to be saved while the folder still accepts files.
        start_viewer()->add_recent_file(before_path);
        const QByteArray before = read_bytes(json_path());

        {
            UnwritableFolder folder(app_data_dir());
            // Some systems allow neither way of locking the folder. The test is then skipped on a
            // developer's machine but fails where CI is "true", so that it cannot drop out there
            // unnoticed.
            if (!folder.refuses_writes()) {
                if (qEnvironmentVariable("CI") == QLatin1String("true"))
                    QFAIL("cannot make the app data folder refuse writes");
                QSKIP("cannot make the app data folder refuse writes here");
            }
            // Declared after the folder guard, so the viewer is destroyed first and anything it
            // might write on closing is refused as well.
            auto viewer = start_viewer();
            DialogWatcher watcher;
            viewer->add_recent_file(during_path);
            // Gives a delayed error dialog time to appear; without the wait, the check that none
            // was seen would prove little.
            pump_events(60);
            QCOMPARE(entry_texts(*viewer), (QStringList{"during.pdf", "before.pdf"}));
            QCOMPARE(viewer->recent_files, (QStringList{during_path, before_path}));
            QVERIFY(watcher.seen.empty());
            QCOMPARE(read_bytes(json_path()), before);
        }
        // The folder is writable again here. The file added during the lock was listed in memory
        // only, so a restart shows just the earlier one.
        QCOMPARE(start_viewer()->recent_files, QStringList{before_path});
    }

    void save_cut_short_by_a_full_disk_leaves_the_old_file_whole()
    {
        const QString old_entry = make_file(QStringLiteral("o.pdf"));
        auto viewer = start_viewer();
        viewer->add_recent_file(old_entry);
        const QByteArray before = read_bytes(json_path());
        // Hidden files are included so that a temporary file left by the failed save would be
        // noticed.
        const QStringList folder_before = QDir(app_data_dir()).entryList(QDir::Files | QDir::Hidden);

        // Appended straight to the list, so nothing is saved yet and the file still holds one
        // entry.
        for (int i = 0; i < 9; ++i)
            viewer->recent_files.append(QStringLiteral("/a/rather/long/folder/name/for/the/test/%1.pdf").arg(i));
        {
            // The new content needs far more than this; the old one fits.
            FileSizeLimit limit(static_cast<rlim_t>(before.size() + 16));
            viewer->save_recent_files();
        }
        // Writing over the old file in place would fail here, since it would be cut off or
        // overwritten before the error showed.
        QCOMPARE(read_bytes(json_path()), before);
        QCOMPARE(QDir(app_data_dir()).entryList(QDir::Files | QDir::Hidden), folder_before);
        // A failed save leaves the list in memory alone: the old entry and the nine new ones.
        QCOMPARE(viewer->recent_files.size(), 10);
    }
};

TOVIRA_TEST_MAIN(TestRecentFiles)
#include "test_recent_files.moc"
