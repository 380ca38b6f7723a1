/*
 * A back end with no screen, for tests. It records each window's last state under its dialog
 * template id and control id, every change as an event, and every box and paint. It answers boxes
 * itself. WaitForEvents drives the run: it runs the next scripted step whose condition holds,
 * answers the newest open box once the framework reports quiescence, and otherwise waits on
 * watched descriptors or on Wake. After a minute with nothing to do, it marks the run stalled. The
 * free functions at the end send keys, commands and clicks to the newest live modal dialog with a
 * given template.
 */
#include "platform/ui/headless/headless.h"

#include <chrono>

namespace ui::headless {
namespace {

// Only a hang in the system under test makes a wait this long; the run is then called stalled.
constexpr auto kStallLimit = std::chrono::seconds(60);

// Climbs to the top-level window; a window without a template gives dialog 0.
UINT DialogOf(const Window& window) {
    const Window* top = &window;
    while (top->parent) top = top->parent;
    return top->dialogTemplate ? top->dialogTemplate->id : 0;
}

int IdOf(const Window& window) {
    // A top-level window gets id 0, so a dialog's own state is at {dialog, 0} and its controls'
    // states are at {dialog, id}.
    return window.parent ? window.id : 0;
}

} // namespace

// Callers hold the model's lock, then this back end's.
void HeadlessBackend::Record(Window& w) {
    // The entry is made on first use. Later records overwrite each field except everVisible, which
    // stays true once set.
    WindowState& s = m_states[{DialogOf(w), IdOf(w)}];
    s.className = w.className;
    s.text = w.text;
    s.visible = w.visible;
    s.everVisible = s.everVisible || w.visible;
    s.enabled = w.enabled;
    s.iconic = w.iconic;
    s.rangeMin = w.rangeMin;
    s.rangeMax = w.rangeMax;
    s.position = w.position;
    const Font* font = ToFont(w.font);
    // No font is recorded as an empty face and size 0.
    s.fontFace = font ? font->face : L"";
    s.fontPointTenths = font ? font->pointTenths : 0;
    s.bigIcon = w.bigIcon;
    s.smallIcon = w.smallIcon;
    s.image = w.image;
    s.colours = w.colours;
    const Brush* brush = ToBrush(w.colours.brush);
    s.brushColour = brush ? brush->colour : 0;
    // Menu items are copied only when there is a menu; otherwise an earlier copy stays.
    if (w.systemMenu) s.systemMenu = w.systemMenu->Items();
}

void HeadlessBackend::WindowCreated(Window& dialog) {
    std::lock_guard model(ModelMutex());
    std::lock_guard lock(m_mutex);
    // Template ids are kept in creation order, repeats included.
    m_dialogs.push_back(DialogOf(dialog));
    Record(dialog);
    // Controls are recorded along with the dialog, so State answers for them before any change
    // arrives.
    for (auto& child : dialog.children) Record(*child);
}

// The states keep what the dialog showed last.
void HeadlessBackend::WindowDestroyed(Window&) {}

void HeadlessBackend::WindowChanged(Window& window, Change what) {
    Event e;
    e.dialog = DialogOf(window);
    e.windowId = window.id;
    e.what = what;
    e.text = window.text;
    e.visible = window.visible;
    // A range change carries the upper bound; any other change carries the position.
    e.value = what == Change::Range ? window.rangeMax : window.position;
    // The model's lock comes before this back end's, the order Record requires.
    std::lock_guard model(ModelMutex());
    std::lock_guard lock(m_mutex);
    Record(window);
    m_events.push_back(std::move(e));
}

void HeadlessBackend::BoxOpened(Box& box) {
    BoxRecord record{box.text, box.caption, box.style, -1, 0, 0, true, box.platformCaption};
    if (box.owner) {
        record.ownerId = IdOf(*box.owner);
        record.ownerDialog = DialogOf(*box.owner);
    }
    std::lock_guard lock(m_mutex);
    // The serial maps to the record's index; Clear empties both together, so the indexes stay
    // valid.
    m_boxBySerial[box.serial] = m_boxes.size();
    m_boxes.push_back(record);
}

void HeadlessBackend::BoxClosed(Box& box) {
    std::lock_guard lock(m_mutex);
    auto it = m_boxBySerial.find(box.serial);
    if (it == m_boxBySerial.end()) return;
    m_boxes[it->second].open = false;
    m_boxes[it->second].answer = box.answer;
}

void HeadlessBackend::Painted(Window& window, const PaintRecord& paint) {
    std::lock_guard lock(m_mutex);
    m_paints.push_back({DialogOf(window), window.iconic, paint});
}

// The callbacks are copied under the lock and called without it, so they may call back into the
// back end. The hook sees every box. A text answer set through AnswerBox wins over the general
// answer, and with neither the answer is IDOK. A text answer of 0 counts as none.
int HeadlessBackend::Answer(BoxRecord record) {
    std::function<int(const BoxRecord&)> answer;
    std::function<void(const BoxRecord&)> hook;
    int byText = 0;
    {
        std::lock_guard lock(m_mutex);
        answer = m_answer;
        hook = m_hook;
        auto it = m_answersByText.find(record.text);
        if (it != m_answersByText.end()) byText = it->second;
    }
    if (hook) hook(record);
    if (byText) return byText;
    return answer ? answer(record) : IDOK;
}

void HeadlessBackend::WaitForEvents() {
    uint64_t seen = 0;
    Step step;
    {
        std::lock_guard lock(m_mutex);
        seen = m_wakes;
        if (!m_steps.empty()) step = m_steps.front();
    }
    // A call posted before `seen` was read would wake nobody.
    if (HasPosted()) return;
    // Taken before the step's condition: a worker that ends while the condition is tested would
    // otherwise leave the run looking stalled with the condition not tested since.
    const bool quiescent = Quiescent();
    // A step acts only when its condition holds; until then it stays at the front and holds back
    // the steps after it.
    if (step.act && step.when()) {
        {
            std::lock_guard lock(m_mutex);
            // Popped before it acts, so the action can queue further steps without meeting itself
            // again.
            m_steps.pop_front();
        }
        step.act();
        return;
    }
    if (quiescent) {
        const std::vector<Box*> boxes = OpenBoxes();
        if (!boxes.empty()) {
            // The newest box is answered first.
            Box* box = boxes.back();
            std::chrono::milliseconds reading{-1};
            {
                std::lock_guard lock(m_mutex);
                // The first time a box is seen, the loop polls descriptors for the reading time,
                // and a later call answers it. With a reading time of 500 ms, the first call waits
                // up to 500 ms and the next one answers. A negative time, or no watched
                // descriptors, means it answers at once.
                if (m_boxesRead.insert(box->serial).second) reading = m_readingTime;
            }
            if (reading.count() >= 0 && m_descriptors.Watching()) {
                m_descriptors.Wait(reading);
                return;
            }
            BoxRecord record;
            {
                std::lock_guard lock(m_mutex);
                record = m_boxes[m_boxBySerial[box->serial]];
            }
            const int answer = Answer(record);
            // The hook or the answer callback may already have ended the box.
            if (!box->ended) EndBox(*box, answer);
            return;
        }
        // Quiescent, with no box and no ready step, so nothing is left that could move the run on.
        Stall();
        return;
    }
    if (m_descriptors.Watching()) {
        // Wake writes to the poll's pipe, so a wake since `seen` ends the poll at once.
        if (!m_descriptors.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kStallLimit)))
            Stall();
        return;
    }
    std::unique_lock lock(m_mutex);
    // Compared against `seen`, so a Wake between reading it and waiting here is not lost.
    if (!m_woken.wait_for(lock, kStallLimit, [&] { return m_wakes != seen; })) {
        lock.unlock();
        Stall();
    }
}

void HeadlessBackend::Stall() {
    {
        std::lock_guard lock(m_mutex);
        m_stalled = true;
    }
    // The stall is recorded before the framework's loops are told to abort.
    AbortLoops(true);
}

void HeadlessBackend::Wake() {
    {
        std::lock_guard lock(m_mutex);
        ++m_wakes;
    }
    // Both kinds of wait end: the condition variable and the descriptor poll.
    m_woken.notify_all();
    m_descriptors.Wake();
}

bool HeadlessBackend::WatchDescriptor(int fd, std::function<void()> ready) {
    return m_descriptors.Watch(fd, std::move(ready));
}

void HeadlessBackend::UnwatchDescriptor(int fd) {
    m_descriptors.Unwatch(fd);
}

int HeadlessBackend::SystemMetric(int index) {
    std::lock_guard lock(m_mutex);
    // Only icon sizes are answered; every other metric is 0.
    if (index == SM_CXICON) return m_iconCx;
    if (index == SM_CYICON) return m_iconCy;
    return 0;
}

void HeadlessBackend::Then(std::function<bool()> when, std::function<void()> act) {
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back({std::move(when), std::move(act)});
    }
    // Wakes a loop waiting in WaitForEvents so it tests the new step.
    Wake();
}

void HeadlessBackend::Then(std::function<void()> act) {
    // A step with no condition runs as soon as it reaches the front.
    Then([] { return true; }, std::move(act));
}

bool HeadlessBackend::ScriptDone() const {
    std::lock_guard lock(m_mutex);
    return m_steps.empty();
}

void HeadlessBackend::SetAnswer(std::function<int(const BoxRecord&)> answer) {
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
}

void HeadlessBackend::AnswerBox(const std::wstring& text, int answer) {
    std::lock_guard lock(m_mutex);
    m_answersByText[text] = answer;
}

void HeadlessBackend::SetBoxHook(std::function<void(const BoxRecord&)> hook) {
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

void HeadlessBackend::SetIconSize(int cx, int cy) {
    std::lock_guard lock(m_mutex);
    m_iconCx = cx;
    m_iconCy = cy;
}

std::vector<BoxRecord> HeadlessBackend::Boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::vector<Event> HeadlessBackend::Events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<PaintEvent> HeadlessBackend::Paints() const {
    std::lock_guard lock(m_mutex);
    return m_paints;
}

std::vector<UINT> HeadlessBackend::DialogsMade() const {
    std::lock_guard lock(m_mutex);
    return m_dialogs;
}

WindowState HeadlessBackend::State(UINT dialog, int id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_states.find({dialog, id});
    // A window never recorded gives a default state.
    return it == m_states.end() ? WindowState{} : it->second;
}

bool HeadlessBackend::Stalled() const {
    std::lock_guard lock(m_mutex);
    return m_stalled;
}

void HeadlessBackend::SetReadingTime(std::chrono::milliseconds time) {
    std::lock_guard lock(m_mutex);
    m_readingTime = time;
}

// Window states, made dialogs, the script and the answers all survive a Clear.
void HeadlessBackend::Clear() {
    std::lock_guard lock(m_mutex);
    m_boxes.clear();
    m_boxBySerial.clear();
    m_events.clear();
    m_paints.clear();
}

ScopedHeadless::ScopedHeadless() {
    // Called with false around installing and removing the back end, so an abort from one run does
    // not carry into what follows.
    AbortLoops(false);
    SetBackend(&backend);
}

ScopedHeadless::~ScopedHeadless() {
    SetBackend(nullptr);
    AbortLoops(false);
}

HWND DialogWindow(UINT dialog) {
    const std::vector<Window*> dialogs = ModalDialogs();
    // Newest first, skipping destroyed dialogs, so the topmost dialog made from a template is the
    // one hit.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (!(*it)->destroyed && (*it)->dialogTemplate && (*it)->dialogTemplate->id == dialog)
            return ToHwnd(*it);
    return nullptr;
}

void PressKey(UINT dialog, WPARAM key) {
    // Nothing is delivered when no such dialog is open.
    if (HWND hwnd = DialogWindow(dialog)) DeliverInput({hwnd, WM_KEYDOWN, key, 0});
}

void PickSystemCommand(UINT dialog, UINT command) {
    if (HWND hwnd = DialogWindow(dialog)) DeliverInput({hwnd, WM_SYSCOMMAND, command, 0});
}

void ClickCloseBox(UINT dialog) {
    PickSystemCommand(dialog, SC_CLOSE);
}

void ClickButton(UINT dialog, int id) {
    // The control id goes in wParam, with 0 as the notification code in its high word.
    if (HWND hwnd = DialogWindow(dialog))
        DeliverInput({hwnd, WM_COMMAND, static_cast<WPARAM>(id), 0});
}

} // namespace ui::headless
