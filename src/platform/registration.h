#pragma once
// Registration as a PDF-capable application for the current Windows user, and
// the hand-off to the default-apps settings. Free of Qt so that the same code
// runs under the recording shell on Linux and against the real Win32 API.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/windows_shell.h"

namespace platform {

inline constexpr std::u16string_view prog_id = u"ToviraPDFViewer.PDF";
inline constexpr std::u16string_view registered_name = u"ToviraPDF";
inline constexpr std::u16string_view capabilities_key = u"Software\\Classes\\ToviraPDFViewer.Capabilities";
inline constexpr std::u16string_view application_description = u"A clean, modern, lightweight PDF viewer.";
inline constexpr std::u16string_view user_choice_key =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pdf\\UserChoice";
inline constexpr std::u16string_view user_choice_value = u"ProgId";

// A failed registry operation; what() is the details text shown to the user.
class RegistrationError : public std::runtime_error {
public:
    RegistrationError(long code, const std::string &details) : std::runtime_error(details), code_(code) {}
    long code() const { return code_; }

private:
    long code_;
};

// One row of the registration: a value under HKEY_CURRENT_USER.
struct RegistryWrite {
    std::u16string key;
    std::u16string name; // empty: the key's default value
    std::uint32_t type = reg_type::none;
    std::vector<std::uint8_t> data;
};

// (command, icon_source) for the running executable; throws RegistrationError
// when the executable's path cannot be found.
std::pair<std::u16string, std::u16string> get_windows_open_command(WindowsShell &shell);

// The eight writes, in the order they are made.
std::vector<RegistryWrite> registration_writes(const std::u16string &command, const std::u16string &icon_source);

// Makes the eight writes; throws RegistrationError at the first that fails,
// leaving the earlier rows written and the later ones untouched.
void register_windows_pdf_handler(WindowsShell &shell);

// Whether the user's current choice for .pdf is this program. Never fails.
bool is_windows_pdf_default(WindowsShell &shell);

// The settings addresses, most specific first.
std::vector<std::u16string> default_apps_settings_addresses();

// Opens the first settings address the shell accepts; reports nothing when none opens.
void open_windows_default_apps_settings(WindowsShell &shell);

// Helpers, shared with the tests.
std::vector<std::uint8_t> reg_sz_bytes(std::u16string_view text); // UTF-16LE with the terminating null
std::u16string text_from_reg_sz(const std::vector<std::uint8_t> &data); // up to the first null
std::u16string percent_encode_query_value(std::u16string_view value);
std::string to_utf8(std::u16string_view text);

} // namespace platform
