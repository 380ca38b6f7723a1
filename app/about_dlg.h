// The About box, opened from the system menu; a plain dialog that OK, Enter, Escape and its
// close box all close.
#pragma once
#include "platform/ui/dialog.h"
#include "res/resource.h"

class CAboutDlg : public CDialogEx {
public:
    CAboutDlg() : CDialogEx(IDD_ABOUTBOX) {}
    ~CAboutDlg() override = default;

protected:
    const MessageMap* GetMessageMap() const override;
};
