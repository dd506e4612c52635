// The command line as main reads it: which document it names, the help and
// version options, and where the program finds its installed files.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "app/command_line.h"
#include "app/paths.h"
#include "fixtures.h"
#include "harness.h"

// Turns argument lists into a document path, a start action or an unknown option, and checks each
// result against a fixed expectation, along with the folder the assets are looked up in. Slots
// ending in _data fill a table, and the slot of the same name without that ending runs once for
// each row. Qt Test calls initTestCase first, which the document rows depend on: it sets the start
// folder and creates the files they name.
class CommandLineTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString start; // the folder the program was started from

private slots:
    void initTestCase()
    {
        // The blank in the folder name matters: the encoded URI row needs a path in which %20 has
        // something to decode to.
        start = dir.filePath("start dir");
        QVERIFY(QDir().mkpath(start + "/sub"));
        write_file(start + "/here.pdf");
        write_file(start + "/sub/Deep.PDF");
    }

    void document_argument_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected"); // "-": nothing to open
        const QString s = start;
        QTest::newRow("no argument") << QStringList{"tovirapdf"} << "-";
        QTest::newRow("not a pdf") << QStringList{"tovirapdf", "notes.txt"} << "-";
        // here.pdf does exist in the start folder, so only its second place in the list can
        // explain the empty result.
        QTest::newRow("only the first argument counts")
            << QStringList{"tovirapdf", "notes.txt", "here.pdf"} << "-";
        QTest::newRow("relative, found where started") << QStringList{"tovirapdf", "here.pdf"} << s + "/here.pdf";
        // The expected path has lost "./sub/..", so a relative name that is found comes back
        // cleaned as well as absolute. The capital extension shows that .PDF counts like .pdf.
        QTest::newRow("relative with folders, capital extension")
            << QStringList{"tovirapdf", "./sub/../sub/Deep.PDF"} << s + "/sub/Deep.PDF";
        // Left relative: the working directory (the home folder) resolves it, as before.
        QTest::newRow("relative, not there") << QStringList{"tovirapdf", "elsewhere.pdf"} << "elsewhere.pdf";
        QTest::newRow("absolute, untouched even if missing")
            << QStringList{"tovirapdf", "/no/such/file.pdf"} << "/no/such/file.pdf";
        QTest::newRow("file URI, encoded space")
            << QStringList{"tovirapdf", "file://" + QString(s).replace(' ', "%20") + "/here.pdf"}
            << s + "/here.pdf";
        // The host part disappears and a%20b becomes "a b".
        QTest::newRow("file URI on localhost")
            << QStringList{"tovirapdf", "file://localhost/tmp/a%20b.pdf"} << "/tmp/a b.pdf";
        QTest::newRow("file URI, scheme in capitals") << QStringList{"tovirapdf", "FILE:///tmp/X.PDF"} << "/tmp/X.PDF";
        // The extension rule applies to the path inside a URI too, so a well-formed file URI alone
        // is not enough.
        QTest::newRow("file URI of a text file") << QStringList{"tovirapdf", "file:///tmp/a.txt"} << "-";
        QTest::newRow("other URI is a name, not a path")
            << QStringList{"tovirapdf", "https://example.org/a.pdf"} << "https://example.org/a.pdf";
    }
    void document_argument()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        // The leading :: is needed: inside the class the plain name would find this test slot
        // instead of the function under test.
        const std::optional<QString> got = ::document_argument(args, start);
        QCOMPARE(got.value_or("-"), expected);
    }

    void options()
    {
        QCOMPARE(start_action({"tovirapdf"}), StartAction::Run);
        QCOMPARE(start_action({"tovirapdf", "--help"}), StartAction::Help);
        QCOMPARE(start_action({"tovirapdf", "-h"}), StartAction::Help);
        QCOMPARE(start_action({"tovirapdf", "--version"}), StartAction::Version);
        // Like any further argument, a later option is ignored.
        QCOMPARE(start_action({"tovirapdf", "a.pdf", "--help"}), StartAction::Run);
        // The expected version comes from the environment, so the test run has to set
        // TOVIRA_VERSION to the version the program was built with.
        QCOMPARE(version_text(), QStringLiteral("ToviraPDF %1\n").arg(qEnvironmentVariable("TOVIRA_VERSION")));
        QVERIFY(usage_text().startsWith("Usage: tovirapdf [FILE.pdf]\n"));
    }

    void unknown_options_are_caught_and_toolkit_options_are_not_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("unknown"); // "": none
        QTest::newRow("mistyped long option") << QStringList{"tovirapdf", "--bogus"} << "--bogus";
        QTest::newRow("short option") << QStringList{"tovirapdf", "-v"} << "-v";
        // Here a later argument does count, while start_action looks no further than the first
        // one.
        QTest::newRow("after the document") << QStringList{"tovirapdf", "a.pdf", "--verison"} << "--verison";
        QTest::newRow("dash-named file is an option") << QStringList{"tovirapdf", "-draft.pdf"} << "-draft.pdf";
        QTest::newRow("our own options") << QStringList{"tovirapdf", "--help", "-h", "--version"} << "";
        QTest::newRow("a dash alone is a name") << QStringList{"tovirapdf", "-"} << "";
        QTest::newRow("plain names") << QStringList{"tovirapdf", "a.pdf", "notes.txt"} << "";
        // The value "fusion" is consumed together with -style, and neither of them is reported.
        QTest::newRow("toolkit option with its value") << QStringList{"tovirapdf", "-style", "fusion", "a.pdf"} << "";
        QTest::newRow("toolkit option, two dashes and =")
            << QStringList{"tovirapdf", "--platform=xcb", "-reverse", "a.pdf"} << "";
        // Skipping an option and its value must not end the scan: after -platform and xcb, --bogus
        // is still caught.
        QTest::newRow("after a toolkit option")
            << QStringList{"tovirapdf", "-platform", "xcb", "--bogus"} << "--bogus";
        // Toolkit names are compared whole: -styles begins with -style but is reported.
        QTest::newRow("toolkit name as a prefix only") << QStringList{"tovirapdf", "-styles"} << "-styles";
    }
    void unknown_options_are_caught_and_toolkit_options_are_not()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, unknown);
        QCOMPARE(::unknown_option(args).value_or(QString()), unknown);
    }

    void unknown_option_message_points_to_help()
    {
        QCOMPARE(unknown_option_text("--bogus"),
                 QString("tovirapdf: unknown option '--bogus'\nTry 'tovirapdf --help' for more information.\n"));
    }

    void installed_files_are_found_beside_the_prefix()
    {
        const QString prefix = dir.filePath("prefix");
        QVERIFY(QDir().mkpath(prefix + "/bin"));
        QVERIFY(QDir().mkpath(prefix + "/share/tovirapdf/assets"));
        // From prefix/bin the lookup goes one folder up and then into share/tovirapdf. The folders
        // are created first because the answer depends on which layout is on disk.
        QCOMPARE(resource_base_for(prefix + "/bin"), prefix + "/share/tovirapdf");
        // A build tree has no share/tovirapdf beside it: the assets sit next to the executable.
        const QString tree = dir.filePath("build");
        QVERIFY(QDir().mkpath(tree + "/assets"));
        QCOMPARE(resource_base_for(tree), tree);
    }
};

TOVIRA_TEST_MAIN(CommandLineTest)
#include "test_command_line.moc"
