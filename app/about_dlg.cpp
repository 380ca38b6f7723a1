/*
 * Gives the About box its parent dialog's message handling and no handlers of its own.
 */
#include "app/about_dlg.h"

const MessageMap* CAboutDlg::GetMessageMap() const {
    static const MessageMap map{CDialogEx::GetThisMessageMap(), {}};
    return &map;
}
