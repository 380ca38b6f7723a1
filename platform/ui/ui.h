// The dialog framework the program is written against: windows addressed by control id,
// their texts, visibility and progress messages, and message boxes. Calls from a worker
// thread are carried out on the user-interface thread and return when handled.
#pragma once
#include "platform/wintypes.h"

#include <string>

struct HWND__;
using HWND = HWND__*;

constexpr UINT WM_USER = 0x0400;
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = 0x0030;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    void SetWindowText(const wchar_t* text);
    std::wstring GetWindowText() const;
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    int GetDlgCtrlID() const;
    CWnd* GetDlgItem(int id) const;
    int MessageBox(const wchar_t* text, const wchar_t* caption = nullptr, UINT type = MB_OK);

    // The object that stands for a window handle; nullptr for none.
    static CWnd* FromHandle(HWND hwnd);

    HWND m_hWnd = nullptr;
};

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
// The framework's box: exclamation icon added, the application's name as caption.
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);
