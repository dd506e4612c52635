// The registration's Windows calls, straight onto the Win32 API.
#include <windows.h>
#include <shellapi.h>

#include "platform/windows_shell.h"

namespace platform {
namespace {

// The casts between wchar_t and char16_t strings below rely on this.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

const wchar_t *wide(const std::u16string &s) { return reinterpret_cast<const wchar_t *>(s.c_str()); }
HKEY hkey(RegKey key) { return static_cast<HKEY>(key); }

class Win32Shell final : public WindowsShell {
public:
    long executable_path(std::u16string *path) override
    {
        // GetModuleFileNameW truncates silently when the buffer is short, so grow until it fits.
        std::u16string buffer(MAX_PATH, u'\0');
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t *>(buffer.data()), DWORD(buffer.size()));
            if (n == 0)
                return long(GetLastError());
            // On truncation the call returns the full buffer size, on success the length without
            // the null, so only a smaller n proves that the path fitted.
            if (n < buffer.size()) {
                buffer.resize(n);
                *path = buffer;
                return ERROR_SUCCESS;
            }
            // Sizes double from 260 to 33280, the first at or past this limit, so the eighth
            // attempt is the last.
            if (buffer.size() >= 32768)
                return ERROR_INSUFFICIENT_BUFFER;
            buffer.resize(buffer.size() * 2);
        }
    }

    long create_key(const std::u16string &subkey, RegKey *key) override
    {
        // Stays null if the call fails, and close_key ignores null.
        HKEY result = nullptr;
        const LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, wide(subkey), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_WRITE, nullptr, &result, nullptr);
        *key = result;
        return rc;
    }

    long set_value(RegKey key, const std::u16string &name, std::uint32_t type,
                   const std::vector<std::uint8_t> &data) override
    {
        // The size is in bytes and, for strings, includes the terminator that reg_sz_bytes adds;
        // the OpenWithProgids row passes null and zero.
        return RegSetValueExW(hkey(key), wide(name), 0, type, data.empty() ? nullptr : data.data(),
                              DWORD(data.size()));
    }

    long open_key(const std::u16string &subkey, RegKey *key) override
    {
        HKEY result = nullptr;
        // Unlike create_key this creates nothing: a missing key gives an error status, which
        // is_windows_pdf_default takes as not the default.
        const LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, wide(subkey), 0, KEY_READ, &result);
        *key = result;
        return rc;
    }

    long query_value(RegKey key, const std::u16string &name, std::uint32_t *type,
                     std::vector<std::uint8_t> *data) override
    {
        DWORD value_type = REG_NONE;
        DWORD size = 0;
        // With no buffer the call reports the type and the size needed.
        LSTATUS rc = RegQueryValueExW(hkey(key), wide(name), nullptr, &value_type, nullptr, &size);
        // The value may grow between the two calls; a few retries settle it.
        for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
            data->assign(size, 0);
            rc = RegQueryValueExW(hkey(key), wide(name), nullptr, &value_type, size ? data->data() : nullptr, &size);
            if (rc == ERROR_SUCCESS) {
                data->resize(size);
                *type = value_type;
                return ERROR_SUCCESS;
            }
            // size now holds the larger need, so success is put back to let the loop try again
            // with a bigger buffer.
            if (rc == ERROR_MORE_DATA)
                rc = ERROR_SUCCESS;
        }
        // Success here means that the attempts ran out while the value kept growing, so the caller
        // gets an error and not a false success.
        return rc == ERROR_SUCCESS ? ERROR_MORE_DATA : rc;
    }

    void close_key(RegKey key) override
    {
        if (key)
            RegCloseKey(hkey(key));
    }

    std::intptr_t shell_execute(const std::u16string &address) override
    {
        // No verb: the address's default verb (open) applies.
        const HINSTANCE result = ShellExecuteW(nullptr, nullptr, wide(address), nullptr, nullptr, SW_SHOWNORMAL);
        return reinterpret_cast<std::intptr_t>(result);
    }

    std::string error_message(long code) override
    {
        wchar_t *text = nullptr;
        // The system allocates the text and stores its address through the cast pointer; LocalFree
        // below releases it. IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are
        // given.
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
        std::string message;
        if (n > 0 && text) {
            const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, int(n), nullptr, 0, nullptr, nullptr);
            if (bytes > 0) {
                message.resize(std::size_t(bytes));
                WideCharToMultiByte(CP_UTF8, 0, text, int(n), message.data(), bytes, nullptr, nullptr);
            }
        }
        if (text)
            LocalFree(text);
        // System messages usually end in a line break, which would split the text that failure()
        // builds around them.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
        return message.empty() ? "Windows error " + std::to_string(code) : message;
    }
};

} // namespace

WindowsShell &win32_shell()
{
    // Built once, on first use, and shared by later calls.
    static Win32Shell shell;
    return shell;
}

} // namespace platform
