// Shared by the Windows files of the dialog back end only (they include the platform's headers).
#pragma once
#include "platform/ui/win32/native_ui.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ui::win32::native {

// The back end's receiver of the windows' reports, set by Start.
Events* CurrentEvents();

// The adapter's cookie of one of our windows; null for any other window.
Cookie CookieOf(HWND window);
// The top-level window of ours that `window` belongs to, or null.
HWND OurDialogOf(HWND window);

// Drawing objects made from the framework's: one per key, kept until Stop.
HBRUSH BrushFor(const void* key, COLORREF colour);
HFONT FontFor(const Font& font, HWND dialog);
HICON IconFor(const Icon& icon, int size);
void ReleaseDrawingObjects();

} // namespace ui::win32::native
