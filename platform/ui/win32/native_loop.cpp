/*
 * Runs the back end's message pumping on the user-interface thread and lets other threads wake it.
 * Start creates a message-only window whose posted wake message calls Events::Woken. WaitForEvents
 * handles one message per call and sends Enter and Escape in our dialogs to the framework. Stop
 * undoes Start and frees the cached drawing objects.
 */
#include "platform/ui/win32/native_internal.h"

#include <commctrl.h>

#include <atomic>

namespace ui::win32::native {
namespace {

constexpr const wchar_t* kWakeClass = L"CameraUpdater.Wake";
constexpr UINT kWakeMessage = WM_APP + 1;

Events* g_events = nullptr;
std::atomic<HWND> g_wake{nullptr};
// Set while a wake message is in flight, so any number of Wake calls made before it is handled
// post only one message.
std::atomic<bool> g_wakePending{false};

LRESULT CALLBACK WakeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kWakeMessage) return DefWindowProcW(window, message, wParam, lParam);
    // Cleared first: a call posted while these run posts a new wake-up.
    g_wakePending.store(false);
    if (g_events) g_events->Woken();
    return 0;
}

} // namespace

Events* CurrentEvents() {
    return g_events;
}

bool Start(Events* events) {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    WNDCLASSW wake{};
    wake.lpfnWndProc = WakeProc;
    wake.hInstance = GetModuleHandleW(nullptr);
    wake.lpszClassName = kWakeClass;
    RegisterClassW(&wake);
    // A message-only window is never shown and exists just to receive the posted wake message.
    HWND window = CreateWindowExW(0, kWakeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) return false;
    g_events = events;
    g_wake.store(window);
    return true;
}

void Stop() {
    if (HWND window = g_wake.exchange(nullptr)) DestroyWindow(window);
    UnregisterClassW(kWakeClass, GetModuleHandleW(nullptr));
    g_events = nullptr;
    g_wakePending.store(false);
    ReleaseDrawingObjects();
}

void Wake() {
    HWND window = g_wake.load();
    if (window && !g_wakePending.exchange(true)) PostMessageW(window, kWakeMessage, 0, 0);
}

void WaitForEvents() {
    MSG msg;
    // When the second peek still finds nothing, the call returns without handling anything and the
    // caller's loop calls again.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        WaitMessage();
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    }
    HWND dialog = OurDialogOf(msg.hwnd);
    if (dialog && g_events && msg.message == WM_KEYDOWN &&
        (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
        // Enter and Escape go to the framework, which passes them through the dialog's
        // pre-translation; the platform's own dialog keys never see them.
        Cookie target = CookieOf(msg.hwnd);
        g_events->Received(target ? target : CookieOf(dialog),
                           msg.wParam == VK_ESCAPE ? Input::Escape : Input::Enter, 0);
        return;
    }
    // IsDialogMessageW gives the dialog its keyboard navigation; a message it takes is not
    // dispatched again.
    if (dialog && IsDialogMessageW(dialog, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int SystemMetric(int index) {
    return GetSystemMetrics(index);
}

} // namespace ui::win32::native
