/*
 * Switches the console's output to UTF-8 on construction and, if there was a code page to save,
 * restores it on destruction.
 */
#include "console.h"

#include <windows.h>

namespace platform {

Utf8Console::Utf8Console()
    : m_previousCodePage(GetConsoleOutputCP()) // 0 without a console
{
    if (m_previousCodePage != 0)
        SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console()
{
    if (m_previousCodePage != 0)
        SetConsoleOutputCP(m_previousCodePage);
}

} // namespace platform
