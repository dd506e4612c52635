/*
 * Builds the registry rows that offer the program for .pdf files, writes them through a
 * WindowsShell, reads the user's current choice and opens the settings page. The command and icon
 * path come from the running executable and feed the row list, which is written in order; a failed
 * write becomes a RegistrationError carrying the system's text. The choice check and the settings
 * hand-off swallow failures instead. No state is kept between calls.
 */
#include "platform/registration.h"

namespace platform {
namespace {

// Joins views, and mixes such as classes + prog_id, through the implicit conversion of strings to
// views.
std::u16string operator+(std::u16string_view a, std::u16string_view b)
{
    std::u16string s(a);
    s.append(b);
    return s;
}

// The quotes keep a path with spaces as one argument; Windows file names cannot contain a double
// quote, so nothing is escaped.
std::u16string quoted(std::u16string_view text) { return u"\"" + text + u"\""; }

RegistrationError failure(WindowsShell &shell, long code, const std::string &doing)
{
    return RegistrationError(code, shell.error_message(code) + " (error " + std::to_string(code) + ", " + doing + ")");
}

std::string hkcu_path(std::u16string_view key) { return "HKEY_CURRENT_USER\\" + to_utf8(key); }

void write_value(WindowsShell &shell, const RegistryWrite &row)
{
    RegKey key = nullptr;
    long rc = shell.create_key(row.key, &key);
    if (rc != 0)
        throw failure(shell, rc, "creating " + hkcu_path(row.key));
    rc = shell.set_value(key, row.name, row.type, row.data);
    shell.close_key(key); // closed whether or not the value was set
    if (rc != 0) {
        const std::string what = row.name.empty() ? "the default value" : "\"" + to_utf8(row.name) + "\"";
        throw failure(shell, rc, "setting " + what + " of " + hkcu_path(row.key));
    }
}

char16_t ascii_lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

bool equal_ignoring_case(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

} // namespace

std::pair<std::u16string, std::u16string> get_windows_open_command(WindowsShell &shell)
{
    std::u16string app_exe;
    const long rc = shell.executable_path(&app_exe);
    // An empty path with a zero status also counts as failure, since the command would otherwise
    // start with an empty pair of quotes.
    if (rc != 0 || app_exe.empty())
        throw failure(shell, rc, "finding the program's own path");
    // For C:\My Apps\t.exe the command is "C:\My Apps\t.exe" "%1", where the shell replaces %1
    // with the document's path; the second member stays unquoted.
    return {quoted(app_exe) + u" " + quoted(u"%1"), app_exe};
}

std::vector<RegistryWrite> registration_writes(const std::u16string &command, const std::u16string &icon_source)
{
    const std::u16string classes = u"Software\\Classes\\";
    const std::u16string prog_key = classes + prog_id;
    const std::u16string caps(capabilities_key);
    auto sz = [](std::u16string key, std::u16string_view name, std::u16string_view data) {
        return RegistryWrite{std::move(key), std::u16string(name), reg_type::sz, reg_sz_bytes(data)};
    };
    // The first three rows describe the document type, the fourth points RegisteredApplications at
    // the capabilities key, and the next three fill that key. In the last row the value's name
    // carries the information, so its data is empty.
    return {
        sz(prog_key, u"", u"ToviraPDF PDF Document"),
        sz(prog_key + u"\\DefaultIcon", u"", quoted(icon_source) + u",0"),
        sz(prog_key + u"\\shell\\open\\command", u"", command),
        sz(u"Software\\RegisteredApplications", registered_name, capabilities_key),
        sz(caps, u"ApplicationName", registered_name),
        sz(caps, u"ApplicationDescription", application_description),
        sz(caps + u"\\FileAssociations", u".pdf", prog_id),
        RegistryWrite{classes + u".pdf\\OpenWithProgids", std::u16string(prog_id), reg_type::none, {}},
    };
}

void register_windows_pdf_handler(WindowsShell &shell)
{
    // Resolved before the first write, so a failure here leaves the registry untouched.
    const auto [command, icon_source] = get_windows_open_command(shell);
    for (const RegistryWrite &row : registration_writes(command, icon_source))
        write_value(shell, row);
}

bool is_windows_pdf_default(WindowsShell &shell)
{
    try {
        RegKey key = nullptr;
        if (shell.open_key(std::u16string(user_choice_key), &key) != 0)
            return false;
        std::uint32_t type = reg_type::none;
        std::vector<std::uint8_t> data;
        const long rc = shell.query_value(key, std::u16string(user_choice_value), &type, &data);
        // Closed before the result is judged, so the returns below leave no open key.
        shell.close_key(key);
        if (rc != 0 || (type != reg_type::sz && type != reg_type::expand_sz))
            return false;
        // The literal is prog_id in lower case and must change along with it.
        return equal_ignoring_case(text_from_reg_sz(data), u"tovirapdfviewer.pdf");
    } catch (...) {
        return false; // an unreadable choice counts as not ours
    }
}

std::vector<std::u16string> default_apps_settings_addresses()
{
    // The same name that the RegisteredApplications row uses; its letters pass through the encoder
    // unchanged.
    const std::u16string name = percent_encode_query_value(registered_name);
    return {
        u"ms-settings:defaultapps?registeredAppMachine=" + name,
        u"ms-settings:defaultapps?registeredAppUser=" + name,
        u"ms-settings:defaultapps",
    };
}

void open_windows_default_apps_settings(WindowsShell &shell)
{
    for (const std::u16string &address : default_apps_settings_addresses()) {
        try {
            if (shell.shell_execute(address) > 32)
                return;
        } catch (...) {
            // a shell that throws is one more address that did not open
        }
    }
}

std::vector<std::uint8_t> reg_sz_bytes(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve((text.size() + 1) * 2);
    // Low byte first whatever the host's order: "ab" becomes 61 00 62 00, and the terminator adds
    // 00 00.
    for (char16_t c : text) {
        bytes.push_back(std::uint8_t(c & 0xff));
        bytes.push_back(std::uint8_t(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::u16string text_from_reg_sz(const std::vector<std::uint8_t> &data)
{
    std::u16string text;
    // Needs a whole pair, so an odd last byte is ignored: 61 00 62 gives "a". Data without a
    // terminator ends at its last pair.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::string to_utf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] <= 0xdfff) {
            // In hex, D83D DE00 gives 10000 + F400 + 200 = 1F600; the low half is then skipped.
            c = 0x10000 + ((c - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            c = 0xfffd; // a lone surrogate
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xc0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            out.push_back(char(0xe0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else {
            out.push_back(char(0xf0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3f)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

std::u16string percent_encode_query_value(std::u16string_view value)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::u16string out;
    // Taken as unsigned so that bytes from 80 hex up index the digit table correctly: U+00E9 is C3
    // A9 and comes out as %C3%A9.
    for (unsigned char b : to_utf8(value)) {
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out.push_back(char16_t(b));
        } else {
            out.push_back(u'%');
            out.push_back(char16_t(hex[b >> 4]));
            out.push_back(char16_t(hex[b & 0xf]));
        }
    }
    return out;
}

} // namespace platform
