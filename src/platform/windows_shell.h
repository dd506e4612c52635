#pragma once
// The few Windows registry and shell calls the default-app registration needs,
// behind an interface of our own: the Win32 implementation lives in win32/ and
// is compiled only for Windows; tests substitute a recording one. Nothing here
// includes <windows.h> or Qt, so the logic that uses it builds everywhere.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Registry value types, numbered as Windows numbers them.
namespace reg_type {
inline constexpr std::uint32_t none = 0;      // REG_NONE
inline constexpr std::uint32_t sz = 1;        // REG_SZ
inline constexpr std::uint32_t expand_sz = 2; // REG_EXPAND_SZ
inline constexpr std::uint32_t binary = 3;    // REG_BINARY
inline constexpr std::uint32_t dword = 4;     // REG_DWORD
} // namespace reg_type

// An open registry key (an HKEY on Windows).
using RegKey = void *;

// Every registry method returns the Windows status code: 0 is success.
// Keys are relative to HKEY_CURRENT_USER, the only hive the program touches.
class WindowsShell {
public:
    virtual ~WindowsShell() = default;

    // Full path of the running executable, in Windows form.
    virtual long executable_path(std::u16string *path) = 0;

    // Creates the key and any missing parents, or opens it, for writing.
    virtual long create_key(const std::u16string &subkey, RegKey *key) = 0;
    // Sets a value of the given type to exactly these bytes; an empty name is
    // the key's default value.
    virtual long set_value(RegKey key, const std::u16string &name, std::uint32_t type,
                           const std::vector<std::uint8_t> &data) = 0;
    // Opens an existing key for reading.
    virtual long open_key(const std::u16string &subkey, RegKey *key) = 0;
    // Reads a value's type and bytes.
    virtual long query_value(RegKey key, const std::u16string &name, std::uint32_t *type,
                             std::vector<std::uint8_t> *data) = 0;
    virtual void close_key(RegKey key) = 0;

    // Hands an address to the shell's default verb; the result is the shell's
    // own, where a value above 32 means success.
    virtual std::intptr_t shell_execute(const std::u16string &address) = 0;

    // The system's description of a status code, as UTF-8.
    virtual std::string error_message(long code) = 0;
};

// The shell of the system the program runs on, or null where that is not Windows.
WindowsShell *native_windows_shell();

#ifdef _WIN32
WindowsShell &win32_shell();
#endif

} // namespace platform
