/*
 * Runs modal dialogs built from resource templates on the UI thread. DoModal finds the template
 * and builds a hidden window tree with CreateFromTemplate. It then sends WM_CREATE and
 * WM_INITDIALOG, disables the owner, lists the dialog in g_modal and spins RunModalLoop until
 * EndDialog sets m_ended or the window is destroyed. Afterwards it re-enables the owner and
 * destroys the window. Escape, Enter and WM_CLOSE become WM_COMMAND, which OnCommand turns into
 * OnOK or OnCancel and so into EndDialog.
 */
#include "platform/ui/dialog.h"

#include "platform/ui/app.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_model.h"

#include <algorithm>

namespace ui {
namespace {

// Dialog units to pixels for the templates' 8-9 point dialog font.
constexpr int kBaseUnitX = 6;
// Width in pixels is units * 6 / 4 and height units * 13 / 8: a template 100 by 80 units gets a
// 150 by 130 client area.
constexpr int kBaseUnitY = 13;

std::mutex g_modalMutex;
// Dialogs currently inside their modal loop, in the order they started; ModalDialogs returns a
// copy.
std::vector<Window*> g_modal;

bool Alive(const Window* w) {
    return w && !w->destroyed;
}

void SetEnabled(Window* w, bool enabled) {
    {
        std::lock_guard lock(ModelMutex());
        if (!Alive(w)) return;
        w->enabled = enabled;
    }
    Notify(*w, Change::Enabled);
}

// Builds the dialog's window and controls from its template, hidden, with `object` attached.
Window* CreateFromTemplate(const DialogTemplate& t, CWnd* object, Window* owner) {
    // The whole tree is built under the model mutex, so no other thread sees a dialog with only
    // some of its controls.
    std::lock_guard lock(ModelMutex());
    Window* top = CreateWindowModel(nullptr, 0, L"#32770", t.style & ~WS_VISIBLE, t.caption);
    top->exStyle = t.exStyle;
    top->rect = {t.x, t.y, t.x + t.cx, t.y + t.cy};
    // Integer division truncates: cx 101 gives 606 / 4 = 151.
    top->clientWidth = t.cx * kBaseUnitX / 4;
    top->clientHeight = t.cy * kBaseUnitY / 8;
    top->dialogTemplate = &t;
    top->owner = owner;
    top->object = object;
    // Set before any message is sent, so Model(this) already finds the window while WM_CREATE is
    // handled.
    object->m_hWnd = ToHwnd(top);
    if (t.style & WS_SYSMENU) {
        // A dialog's system menu: Move and Close.
        top->systemMenu = std::make_unique<CMenu>(
            ToHwnd(top), std::vector<CMenu::Item>{{MF_STRING, SC_MOVE, L"&Move"},
                                                  {MF_SEPARATOR, 0, L""},
                                                  {MF_STRING, SC_CLOSE, L"&Close\tAlt+F4"}});
    }
    for (const ControlTemplate& c : t.controls) {
        Window* control = CreateWindowModel(top, c.id, c.className, c.style, c.text ? c.text : L"");
        control->exStyle = c.exStyle;
        control->rect = {c.x, c.y, c.x + c.cx, c.y + c.cy};
        control->clientWidth = c.cx * kBaseUnitX / 4;
        control->clientHeight = c.cy * kBaseUnitY / 8;
        if (c.iconId) control->image = LoadIconW(AfxGetResourceHandle(), c.iconId);
    }
    return top;
}

} // namespace

std::vector<Window*> ModalDialogs() {
    std::lock_guard lock(g_modalMutex);
    return g_modal;
}

} // namespace ui

using ui::Window;

namespace {
Window* Model(const CWnd* w) {
    return w ? ui::FromHwnd(w->m_hWnd) : nullptr;
}
} // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
    const ui::DialogTemplate* t = ui::FindDialogTemplate(m_nIDTemplate);
    if (!t || !ui::CurrentBackend() || !ui::IsUiThread()) return -1;
    // With no parent given, the application's main window owns the dialog.
    CWnd* ownerWnd = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // The owner is the top-level window of the given parent; a dialog named as its own parent gets
    // no owner.
    Window* owner = ownerWnd && ownerWnd != this ? ui::TopLevel(Model(ownerWnd)) : nullptr;
    if (owner && owner->destroyed) owner = nullptr;
    // Reset so the same dialog object can be run modally again.
    m_ended = false;
    m_result = -1;

    Window* w = ui::CreateFromTemplate(*t, this, owner);
    ui::CurrentBackend()->WindowCreated(*w);
    CREATESTRUCTW cs{nullptr, t->cy, t->cx, t->y, t->x, t->style, t->caption, t->exStyle};
    // A WM_CREATE handler returning -1 aborts: the window is destroyed and DoModal returns -1.
    if (ui::SendTo(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return -1;
    }
    ui::SendTo(w, WM_INITDIALOG, 0, 0);
    // A dialog destroyed or ended while it was being set up is never shown.
    if (!w->destroyed && !m_ended) {
        // The owner is disabled only if it was enabled, and re-enabled only then, so an owner
        // already disabled stays disabled.
        const bool disable = owner && owner->enabled;
        if (disable) ui::SetEnabled(owner, false);
        {
            std::lock_guard lock(ui::g_modalMutex);
            ui::g_modal.push_back(w);
        }
        ShowWindow(SW_SHOWNORMAL);
        ui::RunModalLoop([&] { return m_ended || w->destroyed; });
        {
            std::lock_guard lock(ui::g_modalMutex);
            // The entry pushed above is still there, since only this call removes it.
            ui::g_modal.erase(std::find(ui::g_modal.begin(), ui::g_modal.end(), w));
        }
        if (disable) ui::SetEnabled(owner, true);
    }
    // Reached on every path past WM_CREATE; m_result stays -1 unless EndDialog ran.
    DestroyWindow();
    return m_result;
}

void CDialog::EndDialog(int result) {
    m_result = result;
    m_ended = true;
    // Only hides the window; the modal loop sees m_ended and DoModal destroys it.
    ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // The dialog's keyboard handling: Escape is Cancel, Enter the default button.
    if (msg->message != WM_KEYDOWN) return FALSE;
    Window* w = Model(this);
    if (!w) return FALSE;
    if (msg->wParam == VK_ESCAPE) {
        ui::SendTo(w, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    if (msg->wParam == VK_RETURN) {
        int id = IDOK;
        {
            std::lock_guard lock(ui::ModelMutex());
            for (auto& child : w->children)
                if (child->className == L"button" && (child->style & 0x0F) == BS_DEFPUSHBUTTON)
                    id = child->id;
        }
        ui::SendTo(w, WM_COMMAND, static_cast<WPARAM>(id), 0);
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_CLOSE:
        // A dialog turns the close request into its Cancel command.
        if (Window* w = Model(this)) ui::SendTo(w, WM_COMMAND, IDCANCEL, 0);
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

const MessageMap* CDialog::GetThisMessageMap() {
    static const MessageMap map{nullptr, {}};
    return &map;
}

const MessageMap* CDialogEx::GetThisMessageMap() {
    // Chained to CDialog's map, so a lookup through CDialogEx continues into its base.
    static const MessageMap map{CDialog::GetThisMessageMap(), {}};
    return &map;
}
