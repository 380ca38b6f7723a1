/*
 * Holds the current resource module and preferred language in atomics, and finds dialogs, icons
 * and strings in that module by linear search. Every lookup fails, giving null or false, while no
 * module is set.
 */
#include "platform/ui/resources.h"

#include <atomic>

namespace ui {
namespace {
std::atomic<const ResourceModule*> g_module{nullptr};
std::atomic<WORD> g_language{LANG_ENGLISH_NEUTRAL};
} // namespace

void SetResourceModule(const ResourceModule* module) {
    g_module.store(module);
}
const ResourceModule* CurrentResourceModule() {
    return g_module.load();
}
void SetUiLanguage(WORD language) {
    g_language.store(language);
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    const ResourceModule* module = g_module.load();
    if (!module) return nullptr;
    // The first entry with the id wins; a later duplicate is never reached.
    for (const DialogTemplate& dialog : module->dialogs)
        if (dialog.id == id) return &dialog;
    return nullptr;
}

const IconResource* FindIcon(UINT id) {
    const ResourceModule* module = g_module.load();
    if (!module) return nullptr;
    for (const IconResource& icon : module->icons)
        if (icon.id == id) return &icon;
    return nullptr;
}

bool LoadString(UINT id, std::wstring& text) {
    text.clear();
    const ResourceModule* module = g_module.load();
    if (!module) return false;
    const wchar_t* found = nullptr;
    // A match from a table in the preferred language replaces any earlier match. Other matches
    // count only while none has been found. Example: id 7 in a 0x0009 table and then a 0x0804
    // table, with 0x0804 preferred, gives the 0x0804 text.
    for (const StringTable& table : module->strings)
        for (const StringEntry& entry : table.strings)
            if (entry.id == id && (!found || table.language == g_language.load()))
                found = entry.text;
    if (!found) return false;
    text = found;
    return true;
}

} // namespace ui
