// The update procedure's warning box: task-modal, warning icon, the platform's default caption.
#pragma once
#include "platform/ui/ui.h"

constexpr int WARNING_BUFFER_CHARS = 2048;

// The text of the last warning; only ShowWarning writes it.
extern wchar_t g_warningBuffer[WARNING_BUFFER_CHARS];

// Formats printf-style into g_warningBuffer, at most 2046 characters, and shows it owned by
// `owner`; returns when the box was closed.
void ShowWarning(HWND owner, const wchar_t* format, ...);
