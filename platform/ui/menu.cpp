/*
 * Appends items to a window's system menu under the model mutex, then tells the window of the
 * change; Items returns a copy taken under that lock.
 */
#include "platform/ui/menu.h"

#include "platform/ui/window_model.h"

BOOL CMenu::AppendMenuW(UINT flags, uintptr_t id, const wchar_t* text) {
    ui::Window* owner = ui::FromHwnd(m_owner);
    {
        std::lock_guard lock(ui::ModelMutex());
        if (!owner || owner->destroyed) return FALSE;
        // A separator or a null text always stores empty text.
        m_items.push_back({flags, id, text && !(flags & MF_SEPARATOR) ? text : L""});
    }
    ui::Notify(*owner, ui::Change::Menu);
    return TRUE;
}

std::vector<CMenu::Item> CMenu::Items() const {
    std::lock_guard lock(ui::ModelMutex());
    return m_items;
}
