// Modal dialogs made from a template of the resources: DoModal creates the window and its
// controls, runs OnInitDialog, shows the dialog and runs its loop until EndDialog or the
// window's destruction. While it runs, its owner takes no input.
#pragma once
#include "platform/ui/message_map.h"
#include "platform/ui/ui.h"

#include <cstdint>

using INT_PTR = intptr_t;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    BOOL PreTranslateMessage(MSG* msg) override;

    static const MessageMap* GetThisMessageMap();

protected:
    virtual void OnOK();
    virtual void OnCancel();
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    bool m_ended = false;
    INT_PTR m_result = -1;
};

// The framework's extended dialog: with no background colour or image of its own set, it draws
// as a plain dialog.
class CDialogEx : public CDialog {
public:
    explicit CDialogEx(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

    static const MessageMap* GetThisMessageMap();

protected:
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
};
