// Handles of drawing objects: opaque pointers to the framework's own objects (platform/ui/gdi.h).
#pragma once
#include "platform/wintypes.h"

struct HDC__;
struct HBRUSH__;
struct HFONT__;
struct HICON__;
struct HGDIOBJ__;
struct HINSTANCE__;
using HDC = HDC__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HICON = HICON__*;
using HCURSOR = HICON;
using HGDIOBJ = HGDIOBJ__*;
using HINSTANCE = HINSTANCE__*;

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
