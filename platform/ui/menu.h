// A window's system menu: its items in order, as the back end shows them. Picking an item sends
// WM_SYSCOMMAND with the item's id to the window.
#pragma once
#include "platform/ui/ui.h"

#include <string>
#include <vector>

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;

class CMenu {
public:
    struct Item {
        UINT flags;
        uintptr_t id;
        std::wstring text;
    };

    CMenu(HWND owner, std::vector<Item> items) : m_owner(owner), m_items(std::move(items)) {}
    BOOL AppendMenuW(UINT flags, uintptr_t id = 0, const wchar_t* text = nullptr);
    std::vector<Item> Items() const;

private:
    HWND m_owner;
    std::vector<Item> m_items;
};
