#include "app/updater_dlg.h"
#include "link/xu_device.h"
#include "platform/rt/thread.h"
#include "update/camera_discovery.h"

void UpdateThreadProc(void* param) {
    static_cast<CLumorakDlg*>(param)->RunUpdate();
}

void CLumorakDlg::RunUpdate() {
    // This object is touched only while the worker is not abandoned: a dialog that ends
    // abandons its worker and goes without waiting for it.
    CWnd* status = nullptr;
    CWnd* progress = nullptr;
    CWnd* done = nullptr;
    if (!rt::UnlessAbandoned([&] {
            m_workerBegan = true;
            m_bUpdating = TRUE;
            status = GetDlgItem(IDC_STATUS);
            progress = GetDlgItem(IDC_PROGRESS);
            done = GetDlgItem(IDC_DONE);
        }))
        return;
    CXuDevice* device = ObtainXuDevice();
    status->SetWindowText(L"Applying update...");
    status->ShowWindow(SW_SHOWNORMAL);
    progress->ShowWindow(SW_SHOWNORMAL);

    const int updated = device->UpdateFirmware(progress, status);
    // Abandoned (camera pulled out, dialog closed): the dialog is no longer the worker's.
    if (rt::IsAbandoned()) return;
    if (!updated) {
        status->SetWindowText(L"Update falied");
        progress->ShowWindow(SW_HIDE);
        rt::UnlessAbandoned([&] { m_bUpdating = FALSE; });
        return;
    }

    device->RestartController();
    if (rt::IsAbandoned()) return;
    status->SetWindowText(L"Update complete!");
    done->ShowWindow(SW_SHOWNORMAL);
    done->SetWindowText(L"Done");
    // On this thread the search ends at its first step and leaves the device object alone.
    device->FindCamera();
    rt::UnlessAbandoned([&] { m_bUpdating = FALSE; });
}

BOOL CLumorakDlg::OnDeviceChange(UINT eventType, DWORD_PTR data) {
    CXuDevice* device = ObtainXuDevice();
    if (device->m_devices.empty()) return TRUE;
    if (eventType != DBT_DEVICEREMOVECOMPLETE) return TRUE;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return TRUE;
    if (!m_bUpdating) return TRUE;
    if (!IsCameraRemoved(device->m_devices.front())) return TRUE;

    // From here on the worker sends nothing to the camera and leaves the dialog alone; a box
    // it has open goes away.
    rt::AbandonThread(m_hThread);
    m_bUpdating = FALSE;
    MessageBox(L"The device has been pulled out \n \t Update falied", L"Error", MB_OK);
    GetDlgItem(IDC_STATUS)->SetWindowText(L"Update falied");
    return TRUE;
}

void CLumorakDlg::OnClose() {
    if (m_bUpdating && MessageBox(L"Updating firmware. Do you really want to quit?", L"Warning",
                                  MB_OKCANCEL) != IDOK)
        return;
    // The process ends with the dialog; the worker must not touch it meanwhile.
    rt::AbandonThread(m_hThread);
    Default();
}

BOOL CLumorakDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CLumorakDlg::OnOK() {}
