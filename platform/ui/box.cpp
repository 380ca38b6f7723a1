#include "platform/rt/thread.h"
#include "platform/ui/window_model.h"

#include <algorithm>
#include <optional>

namespace ui {
namespace {

std::mutex g_boxesMutex;
std::vector<Box*> g_open;
int g_serial = 0;

bool Abandoned(const rt::AbandonToken& token) {
    return token && token->load();
}

void SetEnabled(Window* w, bool enabled) {
    {
        std::lock_guard lock(ModelMutex());
        if (!w || w->destroyed) return;
        w->enabled = enabled;
    }
    Notify(*w, Change::Enabled);
}

// Shows a box and runs its loop (user-interface thread).
int RunBox(Window* owner, const std::wstring& text, const wchar_t* caption, UINT style,
           const rt::AbandonToken& caller) {
    Backend* backend = CurrentBackend();
    if (!backend || Abandoned(caller)) return 0;
    Box box;
    box.text = text;
    box.caption = caption ? caption : L"Error";
    box.platformCaption = !caption;
    box.style = style;
    box.owner = owner;
    box.caller = caller;
    // An owner control stands for its dialog, which takes no input while the box is open.
    Window* top = TopLevel(owner);
    const bool disable = top && !top->destroyed && top->enabled;
    if (disable) SetEnabled(top, false);
    {
        std::lock_guard lock(g_boxesMutex);
        box.serial = ++g_serial;
        g_open.push_back(&box);
    }
    backend->BoxOpened(box);
    RunModalLoop([&] { return box.ended || Abandoned(caller); });
    if (!box.ended) EndBox(box, 0);
    {
        std::lock_guard lock(g_boxesMutex);
        g_open.erase(std::find(g_open.begin(), g_open.end(), &box));
    }
    if (disable) SetEnabled(top, true);
    return box.answer;
}

} // namespace

void EndBox(Box& box, int answer) {
    if (box.ended) return;
    box.ended = true;
    box.answer = answer;
    if (Backend* backend = CurrentBackend()) backend->BoxClosed(box);
}

std::vector<Box*> OpenBoxes() {
    std::lock_guard lock(g_boxesMutex);
    return g_open;
}

} // namespace ui

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    if (rt::IsAbandoned() || !ui::CurrentBackend()) return 0;
    // A null caption is the platform's default title.
    const std::wstring t = text ? text : L"";
    if (ui::IsUiThread()) return ui::RunBox(ui::FromHwnd(owner), t, caption, type, nullptr);
    // The call owns its data, so an abandoned worker may leave while the box is still up.
    auto answer = std::make_shared<int>(0);
    const rt::AbandonToken caller = rt::CurrentAbandonToken();
    const std::optional<std::wstring> c =
        caption ? std::optional<std::wstring>(caption) : std::nullopt;
    const bool ran = ui::InvokeDetachable([=] {
        *answer = ui::RunBox(ui::FromHwnd(owner), t, c ? c->c_str() : nullptr, type, caller);
    });
    return ran ? *answer : 0;
}
