#include "update/warning.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>

wchar_t g_warningBuffer[WARNING_BUFFER_CHARS];

namespace {
constexpr int WARNING_TEXT_MAX = WARNING_BUFFER_CHARS - 2;
} // namespace

void ShowWarning(HWND owner, const wchar_t* format, ...) {
    // Cleared first, so a format that fails half-way leaves no older text behind it.
    std::memset(g_warningBuffer, 0, sizeof g_warningBuffer);
    if (format) {
        va_list args;
        va_start(args, format);
        std::vswprintf(g_warningBuffer, WARNING_TEXT_MAX + 1, format, args);
        va_end(args);
    }
    g_warningBuffer[WARNING_TEXT_MAX] = L'\0';
    g_warningBuffer[WARNING_BUFFER_CHARS - 1] = L'\0';
    MessageBoxW(owner, g_warningBuffer, nullptr, MB_TASKMODAL | MB_ICONWARNING | MB_OK);
}
