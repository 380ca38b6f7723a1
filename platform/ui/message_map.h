// Message maps: a class lists the messages it handles, each with a handler of the message's own
// signature; messages no entry names get the base class's map, then the default processing.
//
//     const MessageMap* CMyDlg::GetMessageMap() const {
//         static const MessageMapEntry entries[] = {
//             OnWmPaint<&CMyDlg::OnPaint>(),
//             OnWmClose<&CMyDlg::OnClose>(),
//         };
//         static const MessageMap map{CDialogEx::GetThisMessageMap(), entries};
//         return &map;
//     }
#pragma once
#include "platform/ui/gdi.h"
#include "platform/ui/ui.h"

#include <span>

using MessageHandler = LRESULT (*)(CWnd* self, UINT message, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;
    MessageHandler handler;
};

struct MessageMap {
    const MessageMap* base;
    std::span<const MessageMapEntry> entries;
};

namespace ui {
template <class> struct MemberOf;
template <class C, class R, class... A> struct MemberOf<R (C::*)(A...)> { using Class = C; };
template <auto F> using ClassOf = typename MemberOf<decltype(F)>::Class;

inline int LowSigned(LPARAM v) {
    return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(v)));
}
inline int HighSigned(LPARAM v) {
    return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(v)));
}
} // namespace ui

// void OnSysCommand(UINT id, LPARAM lParam)
template <auto F> constexpr MessageMapEntry OnWmSysCommand() {
    return {WM_SYSCOMMAND, [](CWnd* w, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
                (static_cast<ui::ClassOf<F>*>(w)->*F)(static_cast<UINT>(wp), lp);
                return 0;
            }};
}

// void OnPaint()
template <auto F> constexpr MessageMapEntry OnWmPaint() {
    return {WM_PAINT, [](CWnd* w, UINT, WPARAM, LPARAM) -> LRESULT {
                (static_cast<ui::ClassOf<F>*>(w)->*F)();
                return 0;
            }};
}

// HCURSOR OnQueryDragIcon()
template <auto F> constexpr MessageMapEntry OnWmQueryDragIcon() {
    return {WM_QUERYDRAGICON, [](CWnd* w, UINT, WPARAM, LPARAM) -> LRESULT {
                return reinterpret_cast<LRESULT>((static_cast<ui::ClassOf<F>*>(w)->*F)());
            }};
}

// HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor): every WM_CTLCOLOR... message.
template <auto F> constexpr MessageMapEntry OnWmCtlColor() {
    return {WM_CTLCOLOR, [](CWnd* w, UINT message, WPARAM wp, LPARAM lp) -> LRESULT {
                CDC dc;
                dc.m_hDC = reinterpret_cast<HDC>(wp);
                CWnd* control = CWnd::FromHandle(reinterpret_cast<HWND>(lp));
                const UINT type = message - WM_CTLCOLORMSGBOX;
                return reinterpret_cast<LRESULT>(
                    (static_cast<ui::ClassOf<F>*>(w)->*F)(&dc, control, type));
            }};
}

// int OnCreate(LPCREATESTRUCT cs)
template <auto F> constexpr MessageMapEntry OnWmCreate() {
    return {WM_CREATE, [](CWnd* w, UINT, WPARAM, LPARAM lp) -> LRESULT {
                return (static_cast<ui::ClassOf<F>*>(w)->*F)(reinterpret_cast<LPCREATESTRUCT>(lp));
            }};
}

// void OnSize(UINT type, int cx, int cy)
template <auto F> constexpr MessageMapEntry OnWmSize() {
    return {WM_SIZE, [](CWnd* w, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
                (static_cast<ui::ClassOf<F>*>(w)->*F)(static_cast<UINT>(wp), ui::LowSigned(lp),
                                                      ui::HighSigned(lp));
                return 0;
            }};
}

// BOOL OnDeviceChange(UINT eventType, DWORD_PTR data)
template <auto F> constexpr MessageMapEntry OnWmDeviceChange() {
    return {WM_DEVICECHANGE, [](CWnd* w, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
                return (static_cast<ui::ClassOf<F>*>(w)->*F)(static_cast<UINT>(wp),
                                                             static_cast<DWORD_PTR>(lp));
            }};
}

// void OnClose()
template <auto F> constexpr MessageMapEntry OnWmClose() {
    return {WM_CLOSE, [](CWnd* w, UINT, WPARAM, LPARAM) -> LRESULT {
                (static_cast<ui::ClassOf<F>*>(w)->*F)();
                return 0;
            }};
}
