#include "app/updater_dlg.h"
#include "link/xu_device.h"
#include "platform/rt/current_directory.h"
#include "platform/rt/thread.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/text.h"
#include "update/firmware_file.h"

#include <cstring>
#include <vector>

namespace {

// 8-bit text in the thread's code page as wide text.
std::wstring ToWide(const char* text, size_t length) {
    if (length == 0) return {};
    const int n = static_cast<int>(length);
    const int units = MultiByteToWideChar(CP_THREAD_ACP, 0, text, n, nullptr, 0);
    if (units <= 0) return {};
    std::vector<wchar_t> wide(static_cast<size_t>(units));
    const int done = MultiByteToWideChar(CP_THREAD_ACP, 0, text, n, wide.data(), units);
    return std::wstring(wide.data(), static_cast<size_t>(done > 0 ? done : 0));
}

// The current directory; empty when it cannot be read or is longer than the platform's paths
// may be, so that the search then finds nothing rather than looking elsewhere.
std::wstring CurrentDirectoryText() {
    std::vector<wchar_t> directory(260, L'\0');
    // A directory that grows between the two calls is asked for again, a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const auto size = static_cast<DWORD>(directory.size());
        const DWORD units = GetCurrentDirectoryW(size, directory.data());
        if (units == 0) return {};
        if (units < size) return std::wstring(directory.data(), units);
        if (rt::kCurrentDirectoryLimit != 0 && units > rt::kCurrentDirectoryLimit) return {};
        directory.assign(units, L'\0');
    }
    return {};
}

} // namespace

bool PassesVersionGate(const std::wstring& versionText) {
    return versionText == ToWide(UPGRADE_FROM_VERSION, std::strlen(UPGRADE_FROM_VERSION));
}

BOOL CLumorakDlg::FailStartup(const wchar_t* text, const wchar_t* caption) {
    MessageBox(text, caption, MB_OK);
    DestroyWindow();
    return TRUE;
}

BOOL CLumorakDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();

    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        std::wstring aboutText;
        ui::LoadString(IDS_ABOUTBOX, aboutText);
        if (!aboutText.empty()) {
            systemMenu->AppendMenuW(MF_SEPARATOR);
            systemMenu->AppendMenuW(MF_STRING, IDM_ABOUTBOX, aboutText.c_str());
        }
    }

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // Registered before any check, so it exists on every path; never undone.
    DEV_BROADCAST_DEVICEINTERFACE_W filter;
    std::memset(&filter, 0, sizeof filter);
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_USB_DEVICE;
    m_hDevNotify = RegisterDeviceNotificationW(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);

    CXuDevice* device = ObtainXuDevice();
    if (device->FindCamera() != 0) return FailStartup(L"No camera device found", L"Error");

    char version[100];
    std::memset(version, 0, sizeof version);
    device->ReadFirmwareVersion(version);
    // The text ends at its first zero byte, and never past the buffer.
    const std::wstring versionText = ToWide(version, strnlen(version, sizeof version));
    if (!PassesVersionGate(versionText)) return FailStartup(L"No need to upgrade", L"Error");

    m_font.CreatePointFont(130, L"Times New Roman", nullptr);
    GetDlgItem(IDC_STATUS)
        ->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), TRUE);
    GetDlgItem(IDC_DONE)->SendMessage(WM_SETFONT,
                                      reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), TRUE);

    std::wstring path;
    if (!FindFirmwareFile(&path, CurrentDirectoryText()))
        return FailStartup(L"No firmware found", L"ERROR");

    if (!device->LoadFirmwareFile(path)) return FailStartup(L"Failed to load fireware", L"ERROR");

    GetDlgItem(IDC_STATUS)->SetWindowText(L"Applying update...");
    m_hThread = rt::BeginThread(UpdateThreadProc, 0, this);
    return TRUE;
}
