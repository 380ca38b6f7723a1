// The headless back end of the dialog framework: keeps no pixels, records every change and
// every box, and answers boxes from a script. Tests read what a user would have seen.
#pragma once
#include "platform/ui/window_model.h"

#include <functional>
#include <string>
#include <vector>

namespace ui::headless {

struct BoxRecord {
    std::wstring text;
    std::wstring caption;
    UINT style = 0;
    int ownerId = -1; // the owner's control id; -1 for no owner
    int answer = IDOK;
};

struct Event {
    int windowId = 0;
    Change what = Change::Text;
    std::wstring text;  // Text
    bool visible = false; // Visibility
    int value = 0;        // Position, or the range's upper end
};

class HeadlessBackend : public Backend {
public:
    void WindowChanged(Window& window, Change what) override;
    int ShowMessageBox(Window* owner, const std::wstring& text, const std::wstring& caption,
                       UINT style) override;

    // Answers boxes; by default every box is answered IDOK.
    void SetAnswer(std::function<int(const BoxRecord&)> answer);
    // Called while a box is open, before it is answered (a test may act "behind" the box).
    void SetBoxHook(std::function<void(const BoxRecord&)> hook);

    std::vector<BoxRecord> Boxes() const;
    std::vector<Event> Events() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<BoxRecord> m_boxes;
    std::vector<Event> m_events;
    std::function<int(const BoxRecord&)> m_answer;
    std::function<void(const BoxRecord&)> m_hook;
};

// Installs a headless back end for the life of the scope.
class ScopedHeadless {
public:
    ScopedHeadless() { SetBackend(&backend); }
    ~ScopedHeadless() { SetBackend(nullptr); }
    ScopedHeadless(const ScopedHeadless&) = delete;
    ScopedHeadless& operator=(const ScopedHeadless&) = delete;
    HeadlessBackend backend;
};

} // namespace ui::headless
