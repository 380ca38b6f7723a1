// The headless back end of the dialog framework: keeps no pixels, records every change, paint
// and box, and plays a script in place of a user. Tests read what a user would have seen, also
// after the dialog is gone.
//
// The user acts only when the user-interface thread is idle: first the script's next step, once
// its condition holds; then, when nothing else can move on (every worker has ended or waits for
// the user-interface thread), the innermost open box is answered (IDOK unless SetAnswer says
// otherwise). When nothing can move on and nothing is left to do, the run has stalled: every
// modal loop ends and Stalled() tells.
#pragma once
#include "platform/ui/gdi.h"
#include "platform/ui/headless/descriptor_wait.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_model.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ui::headless {

struct BoxRecord {
    std::wstring text;
    std::wstring caption;
    UINT style = 0;
    int ownerId = -1;     // the owner's control id (0 for a dialog); -1 for no owner
    UINT ownerDialog = 0; // the template of the owner's dialog; 0 for none
    int answer = IDOK;
    bool open = true;
    bool platformCaption = false; // none was given: `caption` is the default title
};

struct Event {
    UINT dialog = 0; // the template of the window's dialog
    int windowId = 0;
    Change what = Change::Text;
    std::wstring text;    // Text
    bool visible = false; // Visibility
    int value = 0;        // Position, or the range's upper end
};

// The last state of a window, kept after its dialog is gone.
struct WindowState {
    std::wstring className;
    std::wstring text;
    bool visible = false;
    bool everVisible = false;
    bool enabled = true;
    bool iconic = false;
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
    std::wstring fontFace; // empty: the dialog's own font
    int fontPointTenths = 0;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HICON image = nullptr;
    Colours colours;
    COLORREF brushColour = 0;
    std::vector<CMenu::Item> systemMenu;
};

struct PaintEvent {
    UINT dialog = 0;
    bool iconic = false;
    PaintRecord paint;
};

class HeadlessBackend : public Backend {
public:
    void WindowCreated(Window& dialog) override;
    void WindowDestroyed(Window& dialog) override;
    void WindowChanged(Window& window, Change what) override;
    void BoxOpened(Box& box) override;
    void BoxClosed(Box& box) override;
    void Painted(Window& window, const PaintRecord& paint) override;
    void WaitForEvents() override;
    void Wake() override;
    int SystemMetric(int index) override;
    // Watched descriptors are polled while the loop waits (where poll exists).
    bool WatchDescriptor(int fd, std::function<void()> ready) override;
    void UnwatchDescriptor(int fd) override;

    // The script: runs `act` on the user-interface thread once it is idle and `when` holds.
    // Steps run one at a time, in order.
    void Then(std::function<bool()> when, std::function<void()> act);
    void Then(std::function<void()> act);
    bool ScriptDone() const;

    // Answers the boxes left to the user; by default every box is answered IDOK.
    void SetAnswer(std::function<int(const BoxRecord&)> answer);
    // Answers boxes with this text so.
    void AnswerBox(const std::wstring& text, int answer);
    // Called while a box is open, just before it is answered (a test may act "behind" it).
    void SetBoxHook(std::function<void(const BoxRecord&)> hook);

    void SetIconSize(int cx, int cy);

    // The user reads each box before answering it: meanwhile the watched descriptors are
    // polled (for up to this long, until one is ready), so a device notice that comes while the
    // box is up is handled first, as a window's loop would. Off by default; zero polls once.
    void SetReadingTime(std::chrono::milliseconds time);

    // Boxes in the order they opened.
    std::vector<BoxRecord> Boxes() const;
    std::vector<Event> Events() const;
    std::vector<PaintEvent> Paints() const;
    // The dialogs made, by template, in the order they were made.
    std::vector<UINT> DialogsMade() const;
    // A window's last state: a dialog by its template (id 0), a control by the template and its id.
    WindowState State(UINT dialog, int id = 0) const;
    bool Stalled() const;
    void Clear();

private:
    struct Step {
        std::function<bool()> when;
        std::function<void()> act;
    };
    void Record(Window& window);
    // Nothing can move on: every modal loop ends.
    void Stall();
    int Answer(BoxRecord record);

    mutable std::mutex m_mutex;
    std::condition_variable m_woken;
    uint64_t m_wakes = 0;
    std::deque<Step> m_steps;
    std::vector<BoxRecord> m_boxes;
    std::map<int, size_t> m_boxBySerial;
    std::vector<Event> m_events;
    std::vector<PaintEvent> m_paints;
    std::vector<UINT> m_dialogs;
    std::map<std::pair<UINT, int>, WindowState> m_states;
    std::map<std::wstring, int> m_answersByText;
    std::function<int(const BoxRecord&)> m_answer;
    std::function<void(const BoxRecord&)> m_hook;
    int m_iconCx = 32;
    int m_iconCy = 32;
    std::chrono::milliseconds m_readingTime{-1};
    std::set<int> m_boxesRead; // by serial
    bool m_stalled = false;
    DescriptorWait m_descriptors;
};

// Installs a headless back end for the life of the scope; the calling thread becomes the
// user-interface thread.
class ScopedHeadless {
public:
    ScopedHeadless();
    ~ScopedHeadless();
    ScopedHeadless(const ScopedHeadless&) = delete;
    ScopedHeadless& operator=(const ScopedHeadless&) = delete;
    HeadlessBackend backend;
};

// What a user does, on the user-interface thread (in a script step). The dialog is the live one
// made from the template; nothing happens when there is none.
HWND DialogWindow(UINT dialog);
void PressKey(UINT dialog, WPARAM key);
void PickSystemCommand(UINT dialog, UINT command);
void ClickCloseBox(UINT dialog);
void ClickButton(UINT dialog, int id);

} // namespace ui::headless
