// The Win32 back end of the dialog framework: real dialogs, controls and message boxes of the
// platform, made from the framework's window tree. The framework's modal loops wait in the
// platform's message queue, which calls from workers wake; a message box runs the platform's
// own modal loop, in which those calls are carried out too.
//
//     ui::win32::Win32Backend backend; // on the thread that becomes the user-interface thread
//     ui::SetBackend(&backend);
#pragma once
#include "platform/ui/win32/native_ui.h"
#include "platform/ui/window_model.h"

#include <map>

namespace ui::win32 {

class Win32Backend final : public Backend, private native::Events {
public:
    Win32Backend();
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    // False when the platform's windows could not be prepared.
    bool Started() const { return m_started; }

    void WindowCreated(Window& dialog) override;
    void WindowDestroyed(Window& dialog) override;
    void WindowChanged(Window& window, Change what) override;
    void BoxOpened(Box& box) override;
    void BoxClosed(Box& box) override;
    void Painted(Window& window, const PaintRecord& record) override;
    void WaitForEvents() override;
    void Wake() override;
    int SystemMetric(int index) override;

    // The platform's window of one of the framework's windows; null when it has none.
    native::Handle NativeWindow(const Window* window) const;

private:
    void Received(native::Cookie target, native::Input input, uintptr_t value) override;
    native::Colours ColoursFor(native::Cookie window) override;
    native::IconicPaint PaintIconic(native::Cookie dialog) override;
    native::Icon DragIcon(native::Cookie dialog) override;
    intptr_t DeviceChange(native::Cookie dialog, uintptr_t event, intptr_t data) override;
    void Woken() override;

    void ApplyIcons(Window& dialog);
    void ApplyMenu(Window& dialog);

    bool m_started = false;
    std::map<const Window*, native::Handle> m_handles;
    const Window* m_painting = nullptr; // the dialog whose iconic paint is being recorded
    PaintRecord m_paint;
};

// The platform's window of a framework window, through the installed Win32 back end; null for
// none (the device notifications register it).
native::Handle NativeWindowOf(HWND window);

} // namespace ui::win32
