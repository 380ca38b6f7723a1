#include "platform/ui/headless/headless.h"

namespace ui::headless {

void HeadlessBackend::WindowChanged(Window& window, Change what) {
    Event e;
    e.windowId = window.id;
    e.what = what;
    e.text = window.text;
    e.visible = window.visible;
    e.value = what == Change::Range ? window.rangeMax : window.position;
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(e));
}

int HeadlessBackend::ShowMessageBox(Window* owner, const std::wstring& text,
                                    const std::wstring& caption, UINT style) {
    BoxRecord box{text, caption, style, owner ? owner->id : -1, IDOK};
    std::function<int(const BoxRecord&)> answer;
    std::function<void(const BoxRecord&)> hook;
    {
        std::lock_guard lock(m_mutex);
        answer = m_answer;
        hook = m_hook;
    }
    if (hook) hook(box);
    box.answer = answer ? answer(box) : IDOK;
    std::lock_guard lock(m_mutex);
    m_boxes.push_back(box);
    return box.answer;
}

void HeadlessBackend::SetAnswer(std::function<int(const BoxRecord&)> answer) {
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
}

void HeadlessBackend::SetBoxHook(std::function<void(const BoxRecord&)> hook) {
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

std::vector<BoxRecord> HeadlessBackend::Boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::vector<Event> HeadlessBackend::Events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

void HeadlessBackend::Clear() {
    std::lock_guard lock(m_mutex);
    m_boxes.clear();
    m_events.clear();
}

} // namespace ui::headless
