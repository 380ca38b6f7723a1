// The main dialog: two status lines and a progress bar. Its initialisation runs the start-up
// checks and starts the update worker; it handles camera removal during the update, asks before
// closing while the update runs, and keeps Enter and Escape from closing it.
#pragma once
#include "platform/notify/notify.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "res/resource.h"

#include <atomic>
#include <cstdint>
#include <string>

// The only camera firmware version that this updater replaces.
inline constexpr char UPGRADE_FROM_VERSION[] = "20200907";

// True when the camera's version text is exactly UPGRADE_FROM_VERSION.
bool PassesVersionGate(const std::wstring& versionText);

// The update worker's entry; `param` is the dialog.
void UpdateThreadProc(void* param);

class CLumorakDlg : public CDialogEx {
public:
    CLumorakDlg();
    ~CLumorakDlg() override;

    // The worker's body.
    void RunUpdate();

    CFont m_font;
    // Set by the worker while it runs; both threads read and write it.
    std::atomic<BOOL> m_bUpdating{FALSE};
    HDEVNOTIFY m_hDevNotify = nullptr;
    uintptr_t m_hThread = 0;
    HICON m_hIcon = nullptr;

protected:
    const MessageMap* GetMessageMap() const override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnDeviceChange(UINT eventType, DWORD_PTR data);
    void OnClose();

private:
    // Reports a failed start-up check and ends the dialog before it is shown.
    BOOL FailStartup(const wchar_t* text, const wchar_t* caption);

    // The status lines' background, made at the first colour request.
    CBrush m_statusBrush;
    // Set by the worker when it first reaches this object; guarded by the abandon gate.
    bool m_workerBegan = false;
};
