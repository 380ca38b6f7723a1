#include "app/updater_dlg.h"

#include "platform/rt/thread.h"
#include "platform/ui/app.h"

CLumorakDlg::CLumorakDlg() : CDialogEx(IDD_UPDATER_DIALOG) {
    m_hIcon = LoadIconW(AfxGetResourceHandle(), IDR_MAINFRAME);
}

CLumorakDlg::~CLumorakDlg() {
    // A worker still running is abandoned, not waited for: it may be inside a camera request
    // that takes the driver's whole timeout. Once abandoned it touches neither this object nor
    // its controls, and it ends with the process. Only a worker that has not reached this
    // object yet is waited for: it finds itself abandoned there at once.
    rt::AbandonThread(m_hThread);
    bool began = false;
    {
        std::lock_guard lock(rt::AbandonGate());
        began = m_workerBegan;
    }
    if (!began) rt::JoinThread(m_hThread);
}

const MessageMap* CLumorakDlg::GetMessageMap() const {
    static const MessageMapEntry entries[] = {
        OnWmSysCommand<&CLumorakDlg::OnSysCommand>(),
        OnWmPaint<&CLumorakDlg::OnPaint>(),
        OnWmQueryDragIcon<&CLumorakDlg::OnQueryDragIcon>(),
        OnWmCtlColor<&CLumorakDlg::OnCtlColor>(),
        OnWmCreate<&CLumorakDlg::OnCreate>(),
        OnWmSize<&CLumorakDlg::OnSize>(),
        OnWmDeviceChange<&CLumorakDlg::OnDeviceChange>(),
        OnWmClose<&CLumorakDlg::OnClose>(),
    };
    static const MessageMap map{CDialogEx::GetThisMessageMap(), entries};
    return &map;
}
