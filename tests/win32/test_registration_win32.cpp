// The registration run against the real Win32 registry and shell (under wine
// in a throw-away prefix), every value read back with the Win32 API itself.
// Meant for a fresh prefix: it writes a handler for ms-settings: under
// HKEY_CLASSES_ROOT to see the hand-off succeed.
//
// Usage: test.exe <expected Windows path of this executable>
//        test.exe --mark <file> <address>   (the stand-in settings handler)
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "platform/registration.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// check() is the sole writer of both counters and wmain turns them into the exit code, so a
// condition tested without check() can't fail the run.
int passed = 0;
int failed = 0;

// A failed check is counted and printed but doesn't stop the test, so callers must themselves
// guard whatever depends on it, as check_rows does with found. The message is built by the caller
// even when the check passes, so it has to be valid in both cases.
void check(bool ok, const std::string &what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL: %s\n", what.c_str());
    }
    // Flushed after each check so that the failures printed so far survive if a later call crashes
    // the process.
    std::fflush(stdout);
}

// Copies unit by unit, which loses nothing because wchar_t is 16 bits on Windows: a surrogate pair
// stays two units and to_utf8 sees proper UTF-16.
std::string narrow(const std::wstring &w) { return platform::to_utf8(std::u16string(w.begin(), w.end())); }
std::u16string u16(const std::wstring &w) { return std::u16string(w.begin(), w.end()); }

std::string hex(const Bytes &b)
{
    std::string s;
    // Two hex digits and the terminating null need three characters per byte, so four are enough.
    char buf[4];
    for (std::uint8_t c : b) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        s += buf;
    }
    return s.empty() ? "(none)" : s;
}

// A REG_SZ as Windows keeps it: the wide characters and their terminating null.
Bytes sz(const std::wstring &text)
{
    // c_str() guarantees a null after the last character, so reading size() + 1 characters stays
    // in bounds. For L"ab" the result is six bytes: 61 00 62 00 00 00.
    const auto *p = reinterpret_cast<const std::uint8_t *>(text.c_str());
    return Bytes(p, p + (text.size() + 1) * sizeof(wchar_t));
}

struct Value {
    DWORD type = 0;
    Bytes data;
    // Type and bytes both count: the same text stored as REG_SZ and as REG_BINARY compares
    // unequal.
    bool operator==(const Value &) const = default;
};
// key path -> value name -> value; names as the registry reports them.
using Snapshot = std::map<std::wstring, std::map<std::wstring, Value>>;

// Registry names ignore case, while the maps compare exactly. Both the snapshot read back and the
// expected one pass their keys and value names through here, so a difference in case alone is no
// mismatch. Value data is left as it is.
std::wstring lower(std::wstring s)
{
    for (auto &c : s)
        c = wchar_t(towlower(c));
    return s;
}

// Adds the key at path and everything below it to out, depth first. A key that can't be opened,
// such as one that doesn't exist, adds no entry, which keeps "no key" distinct from "key without
// values".
void snapshot_key(HKEY root, const std::wstring &path, Snapshot &out)
{
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // The subscript creates the entry even if the key turns out to hold no values;
    // expected_snapshot does the same for parent keys.
    auto &values = out[lower(path)];
    // Enumeration goes by index until the call fails, which is how the end of the list shows.
    // Nothing is written or deleted meanwhile, so the indexes stay stable.
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        DWORD name_len = 512, type = 0, size = 0;
        // The first call passes no data buffer and only learns the type and the byte count; the
        // second fetches the bytes into a buffer of that size.
        if (RegEnumValueW(key, i, name, &name_len, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        Value v{type, Bytes(size)};
        // name_len is in and out: capacity going in, length without the null coming back. It must
        // be reset, or the second call would find the buffer too small for the name and its null.
        name_len = 512;
        RegEnumValueW(key, i, name, &name_len, nullptr, &type, size ? v.data.data() : nullptr, &size);
        v.data.resize(size);
        values[lower(name)] = v;
    }
    // Child names are gathered first and the handle closed before descending, so only one key is
    // open at a time however deep the tree is.
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        DWORD name_len = 512;
        if (RegEnumKeyExW(key, i, name, &name_len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.push_back(name);
    }
    RegCloseKey(key);
    for (const auto &child : children)
        snapshot_key(root, path + L"\\" + child, out);
}

// The area the test watches and wipes: snapshot() reads these trees, clean_slate() deletes them
// whole, and expected_snapshot() uses them to decide which parent keys to expect. A registration
// that writes elsewhere needs its new root here, or the extra keys go unnoticed and survive
// between tests.
const wchar_t *const ROOTS[] = {L"Software\\Classes\\ToviraPDFViewer.PDF",
                                L"Software\\Classes\\ToviraPDFViewer.Capabilities",
                                L"Software\\RegisteredApplications", L"Software\\Classes\\.pdf"};
// Kept out of ROOTS because the tests set it up themselves to play the user's choice; it therefore
// never shows in a snapshot, and clean_slate deletes it separately.
const wchar_t *const USER_CHOICE = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pdf\\UserChoice";

Snapshot snapshot()
{
    Snapshot s;
    for (const wchar_t *root : ROOTS)
        snapshot_key(HKEY_CURRENT_USER, root, s);
    return s;
}

void print_snapshot(const char *label, const Snapshot &s)
{
    std::printf("  %s:\n", label);
    for (const auto &[key, values] : s) {
        std::printf("    [%s]\n", narrow(key).c_str());
        for (const auto &[name, v] : values)
            std::printf("      \"%s\" type %lu %s\n", narrow(name).c_str(), v.type, hex(v.data).c_str());
    }
}

// The results are ignored on purpose: deleting a tree that isn't there fails, and that is already
// the wanted state.
void clean_slate()
{
    for (const wchar_t *root : ROOTS)
        RegDeleteTreeW(HKEY_CURRENT_USER, root);
    RegDeleteTreeW(HKEY_CURRENT_USER, USER_CHOICE);
}

// One value the registration should write, under HKEY_CURRENT_USER. The position in the list
// matters as well: it stands for the order of writing and gives the row numbers in the messages.
struct Row {
    std::wstring key, name;
    DWORD type;
    Bytes data;
};

// Listed in the order the registration writes them, since the refused-write test expects exactly
// the first six after a failure at the seventh. The path is quoted inside the values so that one
// with spaces stays a single argument: C:\a b\t.exe gives "C:\a b\t.exe" "%1" as the open command.
std::vector<Row> expected_rows(const std::wstring &exe)
{
    const std::wstring prog = L"Software\\Classes\\ToviraPDFViewer.PDF";
    const std::wstring caps = L"Software\\Classes\\ToviraPDFViewer.Capabilities";
    return {
        {prog, L"", REG_SZ, sz(L"ToviraPDF PDF Document")},
        {prog + L"\\DefaultIcon", L"", REG_SZ, sz(L"\"" + exe + L"\",0")},
        {prog + L"\\shell\\open\\command", L"", REG_SZ, sz(L"\"" + exe + L"\" \"%1\"")},
        {L"Software\\RegisteredApplications", L"ToviraPDF", REG_SZ, sz(caps)},
        {caps, L"ApplicationName", REG_SZ, sz(L"ToviraPDF")},
        {caps, L"ApplicationDescription", REG_SZ, sz(L"A clean, modern, lightweight PDF viewer.")},
        {caps + L"\\FileAssociations", L".pdf", REG_SZ, sz(L"ToviraPDFViewer.PDF")},
        {L"Software\\Classes\\.pdf\\OpenWithProgids", L"ToviraPDFViewer.PDF", REG_NONE, {}},
    };
}

// The registry after the first `count` rows, keys above them included.
Snapshot expected_snapshot(const std::vector<Row> &rows, std::size_t count)
{
    Snapshot s;
    for (std::size_t i = 0; i < count; ++i) {
        std::wstring key = rows[i].key;
        // Rows that share a key, such as the two Capabilities ones, merge into one entry with
        // several values.
        s[lower(key)][lower(rows[i].name)] = Value{rows[i].type, rows[i].data};
        // Parent keys under the snapshot roots exist, without values.
        for (std::size_t cut; (cut = key.rfind(L'\\')) != std::wstring::npos;) {
            // Cuts off one path component per round. For row 7 the first cut leaves the
            // Capabilities key, which is a root and gets an entry; the next leaves
            // Software\Classes, which lies under no root and ends the loop.
            key.resize(cut);
            bool under_root = false;
            for (const wchar_t *root : ROOTS)
                under_root = under_root || lower(key).rfind(lower(root), 0) == 0;
            if (!under_root)
                break;
            // The bare subscript adds an empty entry if there is none and leaves values already
            // collected for that key alone.
            s[lower(key)];
        }
    }
    return s;
}

// Returns false when the key or the value is missing. An empty value is still a success, with
// out->data empty, which is what row 8 needs.
bool read_value(const std::wstring &key_path, const std::wstring &name, Value *out)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &out->type, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
        out->data.assign(size, 0);
        // The size is asked for first, then the bytes are read; a value of zero bytes has no
        // buffer to point at, so null is passed instead.
        rc = RegQueryValueExW(key, name.c_str(), nullptr, &out->type, size ? out->data.data() : nullptr, &size);
        out->data.resize(size);
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

void check_rows(const std::vector<Row> &rows, const char *when)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        Value got;
        const bool found = read_value(r.key, r.name, &got);
        const std::string label = std::string(when) + ": row " + std::to_string(i + 1) + " HKCU\\" + narrow(r.key) +
                                  " \"" + narrow(r.name) + "\"";
        check(found, label + " exists");
        // A missing value counts as one failure; comparing its type and bytes too would only
        // repeat it.
        if (found) {
            check(got.type == r.type, label + " type " + std::to_string(got.type) + ", wanted " + std::to_string(r.type));
            check(got.data == r.data, label + " bytes " + hex(got.data) + ", wanted " + hex(r.data));
        }
    }
}

void check_snapshot(const Snapshot &want, const char *what)
{
    // Taken once, so the registry printed on a mismatch is the very one that was compared.
    const Snapshot got = snapshot();
    check(got == want, what);
    if (got != want) {
        print_snapshot("registry has", got);
        print_snapshot("expected", want);
    }
}

// Takes raw type and bytes, so a case can store what a well-formed ProgId would never look like.
// An existing key is simply opened and its value replaced, which lets the cases follow each other
// without a cleanup.
void set_user_choice(DWORD type, const Bytes &data)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, USER_CHOICE, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        check(false, "could not prepare the UserChoice key");
        return;
    }
    RegSetValueExW(key, L"ProgId", 0, type, data.empty() ? nullptr : data.data(), DWORD(data.size()));
    RegCloseKey(key);
}

// Passes every call to the real shell and remembers what the hand-off asked for.
class ObservedShell final : public platform::WindowsShell {
public:
    // Holds only a reference, so the real shell must outlive this object.
    explicit ObservedShell(platform::WindowsShell &real) : real_(real) {}
    // Address and result of each shell_execute call, in the order they were made.
    std::vector<std::pair<std::u16string, std::intptr_t>> executed;

    long executable_path(std::u16string *path) override { return real_.executable_path(path); }
    long create_key(const std::u16string &subkey, platform::RegKey *key) override
    {
        return real_.create_key(subkey, key);
    }
    long set_value(platform::RegKey key, const std::u16string &name, std::uint32_t type,
                   const std::vector<std::uint8_t> &data) override
    {
        return real_.set_value(key, name, type, data);
    }
    long open_key(const std::u16string &subkey, platform::RegKey *key) override { return real_.open_key(subkey, key); }
    long query_value(platform::RegKey key, const std::u16string &name, std::uint32_t *type,
                     std::vector<std::uint8_t> *data) override
    {
        return real_.query_value(key, name, type, data);
    }
    void close_key(platform::RegKey key) override { real_.close_key(key); }
    std::intptr_t shell_execute(const std::u16string &address) override
    {
        // The real result goes back unchanged, so the hand-off decides whether to try the next
        // address on what the system actually answered.
        const std::intptr_t result = real_.shell_execute(address);
        executed.emplace_back(address, result);
        return result;
    }
    std::string error_message(long code) override { return real_.error_message(code); }

private:
    platform::WindowsShell &real_;
};

// In the order the hand-off must try them; the test compares by position.
const std::u16string ADDRESSES[] = {u"ms-settings:defaultapps?registeredAppMachine=ToviraPDF",
                                    u"ms-settings:defaultapps?registeredAppUser=ToviraPDF",
                                    u"ms-settings:defaultapps"};

// Turns the exception into a bool so that it can be checked. Only RegistrationError is caught, so
// any other exception still ends the run. The optional outputs are written on failure alone.
bool registers(platform::WindowsShell &shell, std::string *error = nullptr, long *code = nullptr)
{
    try {
        platform::register_windows_pdf_handler(shell);
        return true;
    } catch (const platform::RegistrationError &e) {
        if (error)
            *error = e.what();
        if (code)
            *code = e.code();
        return false;
    }
}

void test_open_command(platform::WindowsShell &shell, const std::wstring &exe)
{
    // The icon comes back as the bare path; the quotes and the ",0" appear only in the DefaultIcon
    // value of row 2.
    const auto [command, icon] = platform::get_windows_open_command(shell);
    check(icon == u16(exe), "the executable's own path is " + platform::to_utf8(icon) + ", wanted " + narrow(exe));
    check(command == u16(L"\"" + exe + L"\" \"%1\""), "open command " + platform::to_utf8(command));
}

void test_refused_write_stops_the_registration(platform::WindowsShell &shell, const std::vector<Row> &rows)
{
    // A volatile Capabilities key refuses the lasting FileAssociations key under it (row 7).
    // Its parent is made lasting first: a volatile create would make missing parents volatile too.
    clean_slate();
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                    &key, nullptr);
    RegCloseKey(key);
    // Rows 5 and 6 still succeed, because they are values in this existing key; only creating a
    // lasting subkey below it is refused.
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\ToviraPDFViewer.Capabilities", 0, nullptr,
                    REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    RegCloseKey(key);
    std::string error;
    long code = 0;
    check(!registers(shell, &error, &code), "a refused create fails the registration");
    check(code == ERROR_CHILD_MUST_BE_VOLATILE, "the failure carries the system's code, got " + std::to_string(code));
    const std::string where =
        "creating HKEY_CURRENT_USER\\Software\\Classes\\ToviraPDFViewer.Capabilities\\FileAssociations)";
    // The size test comes first because the subtraction is unsigned and would wrap for a short
    // message. The three conditions together ask that the text ends with the key, contains code
    // 1021, and has something before the "(error" part.
    check(error.size() > where.size() && error.compare(error.size() - where.size(), where.size(), where) == 0 &&
              error.find(" (error 1021, ") != std::string::npos && error.rfind("(error", 0) != 0,
          "details name the system's message and the key: " + error);
    check_snapshot(expected_snapshot(rows, 6), "rows 1 to 6 stay written, rows 7 and 8 are not attempted");
    // Removes the volatile key as well; left in place, it would make the next registration fail in
    // the same way.
    clean_slate();
}

void test_registration(platform::WindowsShell &shell, const std::vector<Row> &rows)
{
    clean_slate();
    check(registers(shell), "the registration succeeds");
    check_rows(rows, "first run");
    check_snapshot(expected_snapshot(rows, rows.size()), "exactly the eight rows are written");
    // Taken between the two runs, so the last check compares the second run with the first and not
    // just with the expected rows.
    const Snapshot first = snapshot();
    check(registers(shell), "the second registration succeeds");
    check_rows(rows, "second run");
    check(snapshot() == first, "a second run leaves the registry as after the first");
}

void test_default_check(platform::WindowsShell &shell)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, USER_CHOICE);
    check(!platform::is_windows_pdf_default(shell), "no UserChoice key: not default");
    struct Case {
        const char *label;
        DWORD type;
        Bytes data;
        bool want;
    };
    Bytes without_null = sz(L"ToviraPDFViewer.PDF");
    // Drops the two bytes of the terminating null: 19 characters take 40 bytes with it and 38
    // without. The registry accepts such a string, so a reader can't count on the null.
    without_null.resize(without_null.size() - sizeof(wchar_t));
    const DWORD one = 1;
    const Case cases[] = {
        {"exact ProgId", REG_SZ, sz(L"ToviraPDFViewer.PDF"), true},
        {"ProgId in another case", REG_SZ, sz(L"tovirapdfviewer.PDF"), true},
        {"ProgId in capitals", REG_SZ, sz(L"TOVIRAPDFVIEWER.PDF"), true},
        {"ProgId stored without its null", REG_SZ, without_null, true},
        {"ProgId as binary", REG_BINARY, sz(L"ToviraPDFViewer.PDF"), false},
        {"a number", REG_DWORD, Bytes(reinterpret_cast<const std::uint8_t *>(&one),
                                      reinterpret_cast<const std::uint8_t *>(&one) + sizeof one), false},
        {"another program", REG_SZ, sz(L"AcroExch.Document.DC"), false},
    };
    for (const Case &c : cases) {
        set_user_choice(c.type, c.data);
        check(platform::is_windows_pdf_default(shell) == c.want,
              std::string("default check, ") + c.label + ": wanted " + (c.want ? "true" : "false"));
    }
    // Removes the value but keeps the key, a different path from the missing key at the start:
    // here opening succeeds and the query fails.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, USER_CHOICE, L"ProgId");
    check(!platform::is_windows_pdf_default(shell), "UserChoice key without ProgId: not default");
    RegDeleteTreeW(HKEY_CURRENT_USER, USER_CHOICE);
}

// Registers this executable as the handler for ms-settings: addresses. Returns false as soon as a
// key can't be created or the command can't be written.
bool install_settings_handler(const std::wstring &exe, const std::wstring &mark)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, L"ms-settings", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The shell takes a class for a URL scheme when a value of this name exists; its data, here
    // only the null, doesn't matter.
    RegSetValueExW(key, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE *>(L""), sizeof(wchar_t));
    RegCloseKey(key);
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, L"ms-settings\\shell\\open\\command", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The shell puts the address in place of %1, so the started process sees four arguments: the
    // executable, --mark, the file and the address. That is the shape wmain looks for.
    const Bytes command = sz(L"\"" + exe + L"\" --mark \"" + mark + L"\" \"%1\"");
    const LSTATUS rc = RegSetValueExW(key, L"", 0, REG_SZ, command.data(), DWORD(command.size()));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// The handler is a separate process that may finish after the hand-off has returned, so the file
// is polled: 200 tries 100 ms apart, about 20 seconds. A file that is missing or still empty
// counts as not ready, and an empty string means time ran out.
std::wstring wait_for_mark(const std::wstring &mark)
{
    for (int i = 0; i < 200; ++i) {
        if (FILE *f = _wfopen(mark.c_str(), L"rb")) {
            wchar_t buf[512] = {};
            const std::size_t n = std::fread(buf, sizeof(wchar_t), 511, f);
            std::fclose(f);
            // The length comes from fread, as the file holds no terminating null.
            if (n > 0)
                return std::wstring(buf, n);
        }
        Sleep(100);
    }
    return {};
}

void test_settings_hand_off(platform::WindowsShell &real, const std::wstring &exe)
{
    {
        // Wine knows no ms-settings: addresses, so every one of them fails.
        ObservedShell shell(real);
        bool threw = false;
        try {
            platform::open_windows_default_apps_settings(shell);
        } catch (...) {
            threw = true;
        }
        check(!threw, "a hand-off where nothing opens reports nothing");
        check(shell.executed.size() == 3, "all three addresses are tried when none opens, got " +
                                              std::to_string(shell.executed.size()));
        // The bound of 3 keeps the index inside ADDRESSES if more calls were recorded than
        // expected; the count itself has been checked above.
        for (std::size_t i = 0; i < shell.executed.size() && i < 3; ++i) {
            check(shell.executed[i].first == ADDRESSES[i],
                  "address " + std::to_string(i + 1) + " is " + platform::to_utf8(shell.executed[i].first));
            // ShellExecute reports success with a value above 32; anything up to that is an error.
            check(shell.executed[i].second <= 32, "address " + std::to_string(i + 1) + " did not open, result " +
                                                      std::to_string(shell.executed[i].second));
        }
    }
    {
        // With a handler in place the first address opens and the hand-off stops there.
        const std::wstring mark = exe.substr(0, exe.rfind(L'\\') + 1) + L"settings handler mark.txt";
        // A mark left by an earlier run would be read at once and pass for the new handler's
        // answer.
        DeleteFileW(mark.c_str());
        check(install_settings_handler(exe, mark), "a stand-in settings handler can be installed");
        ObservedShell shell(real);
        platform::open_windows_default_apps_settings(shell);
        check(shell.executed.size() == 1 && shell.executed[0].second > 32,
              "the hand-off stops at the first address that opens");
        const std::wstring got = wait_for_mark(mark);
        check(got == std::wstring(ADDRESSES[0].begin(), ADDRESSES[0].end()),
              "the handler received " + narrow(got));
        // Without this a second run in the same prefix would find a handler, and the part where
        // nothing opens would fail.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"ms-settings");
        DeleteFileW(mark.c_str());
    }
}

// Runs in the process started as the handler. It writes the raw wide characters in binary mode and
// without a null, exactly what wait_for_mark reads; the return value becomes the exit code.
int write_mark(const wchar_t *file, const wchar_t *address)
{
    FILE *f = _wfopen(file, L"wb");
    if (!f)
        return 1;
    std::fwrite(address, sizeof(wchar_t), wcslen(address), f);
    std::fclose(f);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // Has to come before the usage check, which would turn the handler's four arguments away and
    // leave wait_for_mark waiting in vain.
    if (argc == 4 && std::wcscmp(argv[1], L"--mark") == 0)
        return write_mark(argv[2], argv[3]);
    if (argc != 2) {
        std::printf("usage: test.exe <expected Windows path of this executable>\n");
        return 2;
    }
    // Given from outside, so that the path the shell reports for itself is compared with an
    // independent value.
    const std::wstring exe = argv[1];
    platform::WindowsShell &shell = platform::win32_shell();
    check(platform::native_windows_shell() == &shell, "the native shell is the Win32 one");
    const std::string access_denied = shell.error_message(ERROR_ACCESS_DENIED);
    // System messages normally end in a line break, which must be gone here so the text can sit
    // inside a longer sentence. A text that starts with "Windows error" is refused too.
    check(!access_denied.empty() && access_denied.back() != '\n' && access_denied.back() != '\r' &&
              access_denied.find("Windows error") != 0,
          "the system describes error 5: \"" + access_denied + "\"");

    const std::vector<Row> rows = expected_rows(exe);
    test_open_command(shell, exe);
    test_refused_write_stops_the_registration(shell, rows);
    test_registration(shell, rows);
    test_default_check(shell);
    test_settings_hand_off(shell, exe);
    clean_slate();

    std::printf("win32: %d passed, %d failed\n", passed, failed);
    // Zero passes also count as failure, so a run that checked nothing can't report success.
    return failed == 0 && passed > 0 ? 0 : 1;
}
