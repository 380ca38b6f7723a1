#include "platform/ui/win32/native_internal.h"

#include <map>

namespace ui::win32::native {
namespace {

struct OpenBox {
    HWND window = nullptr;
    bool takenDown = false;
};

std::map<int, OpenBox> g_boxes;
int g_opening = 0; // the box whose window is about to be made

// Finds the window of the box being opened: the first top-level window made during the call.
LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_opening) {
        const auto* created = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        if (!(created->lpcs->style & WS_CHILD)) {
            g_boxes[g_opening].window = reinterpret_cast<HWND>(wParam);
            g_opening = 0;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

int ShowMessageBox(int serial, Handle owner, const std::wstring& text, const wchar_t* caption,
                   uint32_t style) {
    g_boxes[serial] = {};
    g_opening = serial;
    HHOOK hook = SetWindowsHookExW(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(static_cast<HWND>(owner), text.c_str(), caption, style);
    if (hook) UnhookWindowsHookEx(hook);
    if (g_opening == serial) g_opening = 0;
    const bool takenDown = g_boxes[serial].takenDown;
    g_boxes.erase(serial);
    return takenDown ? 0 : answer;
}

void EndMessageBox(int serial) {
    auto it = g_boxes.find(serial);
    if (it == g_boxes.end() || it->second.takenDown) return;
    it->second.takenDown = true;
    // The box's own loop returns once the event being handled is over.
    if (it->second.window) EndDialog(it->second.window, 0);
}

} // namespace ui::win32::native
