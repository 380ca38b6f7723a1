/*
 * Handles the main dialog's system menu, minimised painting, drag icon and status-line colours,
 * while the create and size handlers only pass their messages on to the default handling.
 */
#include "app/about_dlg.h"
#include "app/updater_dlg.h"

void CLumorakDlg::OnSysCommand(UINT id, LPARAM) {
    // The system uses the low four bits of a system-menu command, so they are masked off before
    // the comparison; every other command goes to the default handling.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    Default();
}

void CLumorakDlg::OnPaint() {
    if (!IsIconic()) {
        CDialogEx::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    // Centres the icon, and the +1 rounds an odd leftover up: a 33-pixel width and a 32-pixel icon
    // give x = 1.
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CLumorakDlg::OnQueryDragIcon() {
    return m_hIcon;
}

HBRUSH CLumorakDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    const HBRUSH brush = CDialogEx::OnCtlColor(dc, wnd, ctlColor);
    const int id = wnd ? wnd->GetDlgCtrlID() : 0;
    // Controls other than the two status lines keep the base class's brush and colours.
    if (id != IDC_STATUS && id != IDC_DONE) return brush;
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    dc->SetBkColor(RGB(0, 255, 0));
    // One brush for every request of the dialog's life.
    if (!m_statusBrush.GetSafeHandle()) m_statusBrush.CreateSolidBrush(RGB(0, 255, 0));
    return m_statusBrush;
}

int CLumorakDlg::OnCreate(LPCREATESTRUCT) {
    // Creation fails only when the default handling returns -1.
    return Default() == -1 ? -1 : 0;
}

void CLumorakDlg::OnSize(UINT, int, int) {
    Default();
}
