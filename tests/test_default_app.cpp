// "Set as Default PDF App" run end to end against a recording registry and
// shell, so the whole Windows flow and its messages are checked on any system.
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>
#include <map>

#include "app/pdf_viewer.h"
#include "harness.h"
#include "platform/registration.h"
#include "viewer_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The platform layer takes UTF-16 standard strings while the tests compare QStrings. Both hold the
// same code units, so converting there and back loses nothing.
std::u16string u16(const QString &s) { return s.toStdU16String(); }
QString qs(const std::u16string &s) { return QString::fromStdU16String(s); }

// REG_SZ as Windows stores it, built independently of the code under test.
Bytes utf16le_with_null(const QString &text)
{
    // Each code unit goes in low byte first, so "T" (0x54) becomes 54 00, and two zero bytes end
    // the text. Empty text still gives those two bytes, which differs from a value with no data at
    // all.
    Bytes b;
    for (QChar c : text) {
        b.push_back(std::uint8_t(c.unicode() & 0xff));
        b.push_back(std::uint8_t(c.unicode() >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Gives the spelling under which keys and values are stored and looked up. Text that skips this
// step would miss its entry, since the maps themselves compare with case.
QString lower(const std::u16string &s) { return qs(s).toLower(); }

// Equality covers the type as well as the bytes, so the right text stored under the wrong registry
// type fails a comparison.
struct Value {
    std::uint32_t type = 0;
    Bytes data;
    bool operator==(const Value &) const = default;
};

// An in-memory HKEY_CURRENT_USER (names compared without case, as Windows
// does) that logs every call and can be told to refuse some of them.
class RecordingShell : public platform::WindowsShell {
public:
    // key (lower case) -> value name (lower case) -> value
    std::map<QString, std::map<QString, Value>> registry;
    // One line per call, in order. Creates and opens show the caller's spelling of the key; set,
    // query and close show the lower-case path remembered for the handle.
    QStringList calls;
    QString exe = QStringLiteral("C:\\Program Files\\Tovira PDF\\ToviraPDF.exe");
    // Zero means success; another code is returned as it is and the path is left unwritten.
    long exe_status = 0;
    // The mapped number is the error code to return. A key missing from the map is accepted.
    std::map<QString, long> refuse_create, refuse_set; // by key, lower case
    // Unlike the two maps above, this applies to every key that is opened; zero refuses none.
    long refuse_open = 0;
    std::vector<std::intptr_t> shell_results; // one per attempt; missing ones succeed (42)
    // Addresses are recorded whether or not the attempt succeeds, so the list also shows the
    // failed ones.
    QStringList opened_addresses;
    // Creating or opening a key adds an entry and closing it removes the entry. An empty map after
    // a command therefore proves that no key was left open.
    std::map<std::intptr_t, QString> open_handles;

    // Seeds a value without a handle and without a log entry, so preparing a test does not disturb
    // the recorded calls.
    void put(const QString &key, const QString &name, std::uint32_t type, Bytes data)
    {
        registry[key.toLower()][name.toLower()] = Value{type, std::move(data)};
    }

    long executable_path(std::u16string *path) override
    {
        calls << "exe";
        if (exe_status == 0)
            *path = u16(exe);
        return exe_status;
    }
    long create_key(const std::u16string &subkey, platform::RegKey *key) override
    {
        calls << "create " + qs(subkey);
        // The refusal comes after logging but before the registry is touched: a refused create is
        // visible in the calls yet leaves no key behind.
        if (auto it = refuse_create.find(lower(subkey)); it != refuse_create.end())
            return it->second;
        // Missing parents come into being too.
        const QStringList parts = lower(subkey).split('\\');
        // Builds each prefix in turn: "software\classes\.pdf" yields "software", then
        // "software\classes", then the full path. Indexing the map adds an empty key only where
        // there is none, so existing values survive a second create.
        for (int i = 1; i <= parts.size(); ++i)
            registry[parts.mid(0, i).join('\\')];
        *key = new_handle(lower(subkey));
        return 0;
    }
    long set_value(platform::RegKey key, const std::u16string &name, std::uint32_t type, const Bytes &data) override
    {
        const QString path = handle_path(key);
        calls << QStringLiteral("set %1|%2|%3").arg(path, qs(name)).arg(type);
        // Looked up by the path behind the handle, so a key can be created successfully and still
        // refuse its value.
        if (auto it = refuse_set.find(path); it != refuse_set.end())
            return it->second;
        // An existing value of the same name is replaced, type included, which is why repeated
        // registration adds no entries.
        registry[path][lower(name)] = Value{type, data};
        return 0;
    }
    long open_key(const std::u16string &subkey, platform::RegKey *key) override
    {
        calls << "open " + qs(subkey);
        // Checked before existence, so a key that is present with a fitting value can still be
        // refused.
        if (refuse_open)
            return refuse_open;
        // Uses count because indexing the map would create the very key whose absence is being
        // tested.
        if (!registry.count(lower(subkey)))
            return 2; // ERROR_FILE_NOT_FOUND
        *key = new_handle(lower(subkey));
        return 0;
    }
    long query_value(platform::RegKey key, const std::u16string &name, std::uint32_t *type, Bytes *data) override
    {
        const QString path = handle_path(key);
        calls << "query " + path + "|" + qs(name);
        const auto &values = registry[path];
        auto it = values.find(lower(name));
        // A missing value gives the same code as a missing key, and neither output is written.
        if (it == values.end())
            return 2;
        *type = it->second.type;
        *data = it->second.data;
        return 0;
    }
    void close_key(platform::RegKey key) override
    {
        // The path has to be fetched before the handle is erased, or the log could not say which
        // key was closed.
        const QString path = handle_path(key);
        calls << "close " + path;
        open_handles.erase(reinterpret_cast<std::intptr_t>(key));
    }
    std::intptr_t shell_execute(const std::u16string &address) override
    {
        calls << "shell " + qs(address);
        // The count is taken before the address is added, so the first call reads result 0. With
        // results 2 and 33, the first call returns 2, the second 33, and a third would return 42.
        const std::size_t attempt = opened_addresses.size();
        opened_addresses << qs(address);
        return attempt < shell_results.size() ? shell_results[attempt] : 42;
    }
    std::string error_message(long code) override
    {
        // Fixed wording keeps the expected messages the same on every system, whatever its
        // language.
        return code == 5 ? "Access is denied." : "Error " + std::to_string(code) + ".";
    }

private:
    // Starts above zero so that no handle is a null pointer, and only counts up. A closed handle
    // therefore never matches a key opened later.
    std::intptr_t next_handle_ = 0x100;
    platform::RegKey new_handle(const QString &path)
    {
        const std::intptr_t h = next_handle_++;
        open_handles[h] = path;
        return reinterpret_cast<platform::RegKey>(h);
    }
    QString handle_path(platform::RegKey key)
    {
        auto it = open_handles.find(reinterpret_cast<std::intptr_t>(key));
        // Use of a closed or unknown handle does not stop the test here. It leaves a warning, and
        // the call is logged under "<closed>", which cannot match an expected call list.
        if (it == open_handles.end()) {
            qWarning("use of a registry key that is not open");
            return QStringLiteral("<closed>");
        }
        return it->second;
    }
};

// Spelled as the calls are expected to spell it, because the log keeps the case of opened keys.
// For direct access to the registry map it has to be lowered first.
const QString USER_CHOICE = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pdf\\UserChoice");
const QString PROG_KEY = QStringLiteral("Software\\Classes\\ToviraPDFViewer.PDF");
const QString CAPS = QStringLiteral("Software\\Classes\\ToviraPDFViewer.Capabilities");
const QString ALMOST_DONE_TEXT = QStringLiteral(
    "ToviraPDF has been registered as a PDF-capable app.\n\nWindows 11 does not allow apps to silently force default "
    "app changes. In the Settings window that opened, search for .pdf and choose ToviraPDF as the default.");
const QString ALREADY_TEXT = QStringLiteral(
    "ToviraPDF already appears to be the default PDF viewer.\n\nI still opened Windows Default Apps settings so you "
    "can verify it.");
// The order is part of the expectation: a test that expects two attempts compares with the first
// two entries.
const QStringList ADDRESSES = {
    QStringLiteral("ms-settings:defaultapps?registeredAppMachine=ToviraPDF"),
    QStringLiteral("ms-settings:defaultapps?registeredAppUser=ToviraPDF"),
    QStringLiteral("ms-settings:defaultapps"),
};

// One expected write. An empty name stands for the key's default value, as in the Windows
// registry.
struct Row {
    QString key, name;
    std::uint32_t type;
    Bytes data;
};

// The registration for an executable at `exe`, written out by hand.
std::vector<Row> expected_rows(const QString &exe)
{
    // Both replacements are made in a single call, so a percent sign followed by a digit in the
    // path is not taken for a placeholder. The second one inserts a literal %1, which Windows
    // replaces with the file being opened.
    const QString command = QStringLiteral("\"%1\" \"%2\"").arg(exe, QStringLiteral("%1"));
    auto sz = [](QString key, QString name, QString data) {
        return Row{key, name, platform::reg_type::sz, utf16le_with_null(data)};
    };
    // The rows stand in writing order, which the call list and the test of a refused fourth write
    // both rely on. In the last row the value's name carries the information, so it has type none
    // and no bytes.
    return {
        sz(PROG_KEY, "", "ToviraPDF PDF Document"),
        sz(PROG_KEY + "\\DefaultIcon", "", "\"" + exe + "\",0"),
        sz(PROG_KEY + "\\shell\\open\\command", "", command),
        sz("Software\\RegisteredApplications", "ToviraPDF", CAPS),
        sz(CAPS, "ApplicationName", "ToviraPDF"),
        sz(CAPS, "ApplicationDescription", "A clean, modern, lightweight PDF viewer."),
        sz(CAPS + "\\FileAssociations", ".pdf", "ToviraPDFViewer.PDF"),
        Row{"Software\\Classes\\.pdf\\OpenWithProgids", "ToviraPDFViewer.PDF", platform::reg_type::none, {}},
    };
}

// create, set, close for each row, as the command must call them.
QStringList write_calls(const std::vector<Row> &rows)
{
    // Follows the log's own spelling: the key as written for create, in lower case for set and
    // close, and the value name unchanged.
    QStringList calls;
    for (const Row &r : rows) {
        calls << "create " + r.key;
        calls << QStringLiteral("set %1|%2|%3").arg(r.key.toLower(), r.name).arg(r.type);
        calls << "close " + r.key.toLower();
    }
    return calls;
}

// Every value in the recorded registry, as rows.
std::map<std::pair<QString, QString>, Value> values_of(const RecordingShell &shell)
{
    // Keys without values drop out here. Parents created along the way, and a key whose only write
    // was refused, therefore do not count as differences.
    std::map<std::pair<QString, QString>, Value> all;
    for (const auto &[key, values] : shell.registry)
        for (const auto &[name, value] : values)
            all[{key, name}] = value;
    return all;
}

std::map<std::pair<QString, QString>, Value> values_of(const std::vector<Row> &rows)
{
    // Lowers both names to match what the recording shell stores, so the two maps can be compared
    // directly.
    std::map<std::pair<QString, QString>, Value> all;
    for (const Row &r : rows)
        all[{r.key.toLower(), r.name.toLower()}] = Value{r.type, r.data};
    return all;
}

} // namespace

// Each viewer test follows one pattern: prepare a RecordingShell, hand it to a viewer, run the
// command, then compare the boxes shown with the calls and values recorded. The shell is declared
// before the viewer and so is destroyed after it. That order matters because the viewer is given
// only a pointer.
class DefaultAppTest : public QObject {
    Q_OBJECT

    // A viewer that takes itself for the Windows build, with the recording shell.
    static std::unique_ptr<PDFViewer> make_viewer(RecordingShell *shell)
    {
        auto v = open_guarded_viewer(QString(), QSize(1000, 700));
        v->windows_shell = shell;
        v->on_windows = true;
        return v;
    }

    // Runs the command, answering every box with OK, and returns what was shown.
    static std::vector<SeenDialog> run_command(PDFViewer &v)
    {
        // The watcher has to exist before the command starts, since it answers the boxes while the
        // command is running. Three answers are queued although the tests expect one box, so an
        // extra box is answered too and shows up in the returned count.
        DialogWatcher watcher;
        for (int i = 0; i < 3; ++i)
            watcher.push(DialogWatcher::accept());
        v.make_default_pdf_viewer();
        return watcher.seen;
    }

private slots:
    void off_windows_only_says_windows_only()
    {
        // The program as built here: no Windows shell at all.
        {
            // Built directly instead of through make_viewer, so that the two Windows members keep
            // their default values for the checks below.
            PDFViewer plain;
            plain.terminate_process = [] {};
            QVERIFY(!plain.on_windows);
            QVERIFY(plain.windows_shell == nullptr);
            const auto seen = run_command(plain);
            QCOMPARE(seen.size(), std::size_t(1));
            QCOMPARE(seen[0].title, QString("Windows only"));
            QCOMPARE(seen[0].text, QString("Default PDF app registration is only available on Windows."));
            QCOMPARE(seen[0].class_name, QString("QMessageBox"));
        }
        // Even with a shell at hand, nothing is read or written off Windows.
        RecordingShell shell;
        auto v = make_viewer(&shell);
        v->on_windows = false;
        const auto seen = run_command(*v);
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].title, QString("Windows only"));
        // An empty log means the platform check comes before everything else, even the question
        // whether the program is already the default.
        QCOMPARE(shell.calls, QStringList());
    }

    void registers_eight_rows_in_order_then_opens_settings()
    {
        RecordingShell shell; // the executable's path has blanks in it
        auto v = make_viewer(&shell);
        const auto seen = run_command(*v);

        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].title, QString("Almost done"));
        QCOMPARE(seen[0].text, ALMOST_DONE_TEXT);

        const auto rows = expected_rows(shell.exe);
        // With no UserChoice key the open fails, so no query or close follows it. The executable's
        // path is asked for next, before the first write.
        QStringList expected_calls = {"open " + USER_CHOICE, "exe"};
        expected_calls += write_calls(rows);
        // Only one address is expected because the shell answers 42 unless told otherwise, and
        // that counts as opened.
        expected_calls << "shell " + ADDRESSES[0];
        QCOMPARE(shell.calls, expected_calls);
        // The call list holds no data, so the bytes and types written are compared separately
        // here.
        QCOMPARE(values_of(shell), values_of(rows));
        QVERIFY(shell.open_handles.empty());
        QVERIFY(!shell.registry.count(USER_CHOICE.toLower())); // the user's choice is never written
    }

    void open_command_and_icon_quote_the_path()
    {
        RecordingShell shell;
        shell.exe = "D:\\My Tools\\Tovira PDF\\ToviraPDF.exe";
        // The two results differ in form: the command already has its quotes and the "%1", while
        // the icon is the bare path. The quotes and the ",0" of the icon are added by
        // registration_writes.
        const auto [command, icon] = platform::get_windows_open_command(shell);
        QCOMPARE(qs(command), QString("\"D:\\My Tools\\Tovira PDF\\ToviraPDF.exe\" \"%1\""));
        QCOMPARE(qs(icon), shell.exe);
        const auto rows = platform::registration_writes(command, icon);
        QCOMPARE(rows.size(), std::size_t(8));
        QCOMPARE(rows[1].data, utf16le_with_null("\"D:\\My Tools\\Tovira PDF\\ToviraPDF.exe\",0"));
        QCOMPARE(rows[2].data, utf16le_with_null("\"D:\\My Tools\\Tovira PDF\\ToviraPDF.exe\" \"%1\""));
    }

    void user_choice_decides_the_final_message_data()
    {
        QTest::addColumn<int>("state"); // 0 no key, 1 key without ProgId, 2 value present, 3 key refused
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("prog_id");
        QTest::addColumn<QString>("title");
        const uint sz = platform::reg_type::sz;
        QTest::newRow("ours, exact case") << 2 << sz << "ToviraPDFViewer.PDF" << "Already default";
        QTest::newRow("ours, lower case") << 2 << sz << "tovirapdfviewer.pdf" << "Already default";
        QTest::newRow("ours, upper case") << 2 << sz << "TOVIRAPDFVIEWER.PDF" << "Already default";
        QTest::newRow("ours, expandable text") << 2 << uint(platform::reg_type::expand_sz) << "ToviraPDFViewer.PDF"
                                               << "Already default";
        // The bytes are the same as in the matching rows and only the type differs: a value that
        // is not text does not count as ours.
        QTest::newRow("ours as binary") << 2 << uint(platform::reg_type::binary) << "ToviraPDFViewer.PDF"
                                        << "Almost done";
        QTest::newRow("another program") << 2 << sz << "AcroExch.Document.DC" << "Almost done";
        // One character more is enough to fail, so the comparison covers the whole identifier and
        // not just its beginning.
        QTest::newRow("ours with a suffix") << 2 << sz << "ToviraPDFViewer.PDF2" << "Almost done";
        QTest::newRow("no UserChoice key") << 0 << sz << "" << "Almost done";
        QTest::newRow("key without ProgId") << 1 << sz << "" << "Almost done";
        // The key holds our identifier but cannot be opened. That is treated as not being the
        // default, and registration goes on instead of failing.
        QTest::newRow("key refused") << 3 << sz << "ToviraPDFViewer.PDF" << "Almost done";
    }
    void user_choice_decides_the_final_message()
    {
        QFETCH(int, state);
        QFETCH(uint, type);
        QFETCH(QString, prog_id);
        QFETCH(QString, title);
        RecordingShell shell;
        if (state >= 1)
            shell.registry[USER_CHOICE.toLower()];
        // The states build on each other: state 3 stores the value as well, so the refusal alone
        // accounts for its result.
        if (state >= 2)
            shell.put(USER_CHOICE, "ProgId", type, utf16le_with_null(prog_id));
        if (state == 3)
            shell.refuse_open = 5;
        const auto before = shell.registry[USER_CHOICE.toLower()];

        auto v = make_viewer(&shell);
        const auto seen = run_command(*v);
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].title, title);
        QCOMPARE(seen[0].text, title == "Already default" ? ALREADY_TEXT : ALMOST_DONE_TEXT);

        // Asked before the first write; registration and hand-off happen all the same.
        const auto first_create = std::find_if(shell.calls.begin(), shell.calls.end(),
                                               [](const QString &c) { return c.startsWith("create "); });
        // Index 0 makes this the very first call, so the answer cannot be influenced by anything
        // the command writes afterwards.
        QCOMPARE(shell.calls.indexOf("open " + USER_CHOICE), 0);
        QVERIFY(first_create != shell.calls.end());
        QCOMPARE(shell.calls.filter(QRegularExpression("^set ")).size(), 8);
        QCOMPARE(shell.opened_addresses, QStringList{ADDRESSES[0]});
        QCOMPARE(shell.registry[USER_CHOICE.toLower()], before);
        QVERIFY(shell.open_handles.empty());
    }

    void prog_id_without_terminating_null_still_matches()
    {
        RecordingShell shell;
        Bytes data = utf16le_with_null("toviraPDFviewer.PDF");
        // Drops the last two bytes, which are the terminator, and leaves 19 characters in 38
        // bytes. Registry text is not guaranteed to end in a null, so the reader has to go by the
        // length.
        data.resize(data.size() - 2);
        shell.put(USER_CHOICE, "ProgId", platform::reg_type::sz, data);
        QVERIFY(platform::is_windows_pdf_default(shell));
        // Now there are 39 bytes. The reader has to work in whole pairs and ignore the last byte,
        // or the identifier would gain a character and no longer match.
        data.push_back('x'); // an odd trailing byte is no character
        shell.put(USER_CHOICE, "ProgId", platform::reg_type::sz, data);
        QVERIFY(platform::is_windows_pdf_default(shell));
    }

    void refused_fourth_write_keeps_three_rows_data()
    {
        // Both rows use the same key and error code. The details must still tell the two steps
        // apart, and for a refused value they name the value too.
        QTest::addColumn<bool>("at_create");
        QTest::addColumn<QString>("details");
        QTest::newRow("creating the key") << true
                                          << "Access is denied. (error 5, creating "
                                             "HKEY_CURRENT_USER\\Software\\RegisteredApplications)";
        QTest::newRow("setting the value") << false
                                           << "Access is denied. (error 5, setting \"ToviraPDF\" of "
                                              "HKEY_CURRENT_USER\\Software\\RegisteredApplications)";
    }
    void refused_fourth_write_keeps_three_rows()
    {
        QFETCH(bool, at_create);
        QFETCH(QString, details);
        RecordingShell shell;
        (at_create ? shell.refuse_create : shell.refuse_set)["software\\registeredapplications"] = 5;
        auto v = make_viewer(&shell);
        const auto seen = run_command(*v);

        // A failure replaces the closing message, so there is one box here just as after a
        // success.
        QCOMPARE(seen.size(), std::size_t(1)); // no information box follows
        QCOMPARE(seen[0].title, QString("Default app setup failed"));
        QCOMPARE(seen[0].text, "ToviraPDF could not be registered as a PDF-capable app.\n\nDetails: " + details);
        QCOMPARE(seen[0].class_name, QString("QMessageBox"));

        auto rows = expected_rows(shell.exe);
        // Writing stops at the failure and nothing is rolled back, so the first three rows stay.
        // If the key was created but its value refused, the empty key is left out by values_of,
        // and one comparison serves both cases.
        rows.resize(3);
        QCOMPARE(values_of(shell), values_of(rows));
        // Four in both cases: a refused create is logged like any other, and the fifth row is
        // never started.
        QCOMPARE(shell.calls.filter(QRegularExpression("^create ")).size(), 4);
        QVERIFY(shell.opened_addresses.isEmpty());
        QVERIFY(shell.open_handles.empty()); // the key is closed even when setting failed
    }

    void missing_executable_path_is_a_failure()
    {
        RecordingShell shell;
        // The path is needed for the icon and the open command, so this failure comes before the
        // first write.
        shell.exe_status = 5;
        auto v = make_viewer(&shell);
        const auto seen = run_command(*v);
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].title, QString("Default app setup failed"));
        QVERIFY(seen[0].text.endsWith("Details: Access is denied. (error 5, finding the program's own path)"));
        // Opening a key is left out of the pattern because the check for the current default still
        // runs first.
        QVERIFY(shell.calls.filter(QRegularExpression("^(create|set|shell) ")).isEmpty());
    }

    void running_twice_leaves_registry_as_after_first()
    {
        RecordingShell shell;
        auto v = make_viewer(&shell);
        run_command(*v);
        // A full copy, so the comparison after the second run covers empty keys as well as values.
        const auto after_first = shell.registry;
        const auto seen = run_command(*v);
        QCOMPARE(seen.size(), std::size_t(1));
        // Registering does not touch the user's choice, so a second run still does not find the
        // program to be the default.
        QCOMPARE(seen[0].title, QString("Almost done"));
        QVERIFY(shell.registry == after_first);
        // Eight writes for each of the two runs: the second writes everything again without first
        // looking at what is there.
        QCOMPARE(shell.calls.filter(QRegularExpression("^set ")).size(), 16);
    }

    void settings_addresses_tried_in_order_data()
    {
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<int>("tried");
        QTest::newRow("first opens") << QList<int>{42} << 1;
        QTest::newRow("second opens") << QList<int>{2, 33} << 2;
        // Success starts at 33, following the Windows rule that only results above 32 mean the
        // address was opened. Here 32 and 0 both fail, and the third address gets its turn.
        QTest::newRow("32 is still a failure") << QList<int>{32, 0, 33} << 3;
        // After the third failure there is nothing left to try, and the list is not started again.
        QTest::newRow("none opens") << QList<int>{31, 31, 2} << 3;
    }
    void settings_addresses_tried_in_order()
    {
        QFETCH(QList<int>, results);
        QFETCH(int, tried);
        RecordingShell shell;
        for (int r : results)
            shell.shell_results.push_back(r);
        auto v = make_viewer(&shell);
        const auto seen = run_command(*v);
        // Checks the number and the order together: with results 2 and 33, tried is 2 and exactly
        // the first two addresses are expected.
        QCOMPARE(shell.opened_addresses, ADDRESSES.mid(0, tried));
        // The outcome of the hand-off is never reported; the box comes as usual.
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].title, QString("Almost done"));
    }

    void registered_name_is_percent_encoded_as_query_value()
    {
        // Letters, digits and - . _ ~ stay as they are; the rest becomes the percent-encoded bytes
        // of its UTF-8 form. A blank gives %20 and not a plus sign, and Ü gives the two bytes C3
        // 9C. The last case is a surrogate pair in UTF-16: its halves have to be joined first to
        // give the four bytes F0 9F 93 84.
        const std::pair<QString, QString> cases[] = {
            {"ToviraPDF", "ToviraPDF"},
            {"Tovira PDF", "Tovira%20PDF"},
            {"a&b=c/d?e#f", "a%26b%3Dc%2Fd%3Fe%23f"},
            {"Ünï-._~", "%C3%9Cn%C3%AF-._~"},
            {QString::fromUtf8("\xF0\x9F\x93\x84"), "%F0%9F%93%84"},
        };
        for (const auto &[raw, encoded] : cases)
            QCOMPARE(qs(platform::percent_encode_query_value(u16(raw))), encoded);
        // Checks the address list without a viewer or a shell, so a wrong address can be told
        // apart from a wrong order of attempts.
        QStringList addresses;
        for (const auto &a : platform::default_apps_settings_addresses())
            addresses << qs(a);
        QCOMPARE(addresses, ADDRESSES);
    }
};

TOVIRA_TEST_MAIN(DefaultAppTest)
#include "test_default_app.moc"
