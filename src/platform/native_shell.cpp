/*
 * Chooses at compile time between the Win32 shell and null.
 */
#include "platform/windows_shell.h"

namespace platform {

WindowsShell *native_windows_shell()
{
#ifdef _WIN32
    return &win32_shell();
#else
    return nullptr;
#endif
}

} // namespace platform
