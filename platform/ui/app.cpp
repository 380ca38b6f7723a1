/*
 * Keeps the application object, whether it was named, and a record of start-up calls as
 * process-wide state. CWinApp's constructor publishes itself for AfxGetApp, and its destructor
 * clears that only if it is still the published object. AfxWinMain names the application from the
 * program path unless the constructor had a name, binds the calling thread as the UI thread if
 * needed, then runs InitInstance followed by ExitInstance. The start-up services only update the
 * StartupRecord under its mutex; Startup copies the record out and ResetStartupRecord clears it.
 */
#include "platform/ui/app.h"

#include "platform/ui/gdi.h"
#include "platform/ui/window_model.h"

#include <atomic>
#include <mutex>

namespace ui {
namespace {
std::mutex g_startupMutex;
StartupRecord g_startup;
std::atomic<CWinApp*> g_app{nullptr};
std::atomic<bool> g_appNamed{false};

template <class F> void Record(F change) {
    std::lock_guard lock(g_startupMutex);
    change(g_startup);
}

// "C:\dir\Updater.exe" and "/opt/dir/updater" name the application "Updater" and "updater".
std::wstring BaseName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    // dot > 0 keeps a name like ".profile" whole. Only the last extension goes, so "a.b.exe" gives
    // "a.b".
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    return name;
}
} // namespace

StartupRecord Startup() {
    std::lock_guard lock(g_startupMutex);
    return g_startup;
}

void ResetStartupRecord() {
    std::lock_guard lock(g_startupMutex);
    g_startup = {};
}

} // namespace ui

CWinApp::CWinApp(const wchar_t* appName) {
    ui::g_app.store(this);
    if (appName) {
        ui::SetApplicationName(appName);
        ui::g_appNamed.store(true);
    }
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    // Destroying an older application object after a newer one was made leaves the newer one
    // published.
    ui::g_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() {
    if (m_dwRestartManagerSupportFlags & AFX_RESTART_MANAGER_SUPPORT_RESTART)
        ui::Record([](ui::StartupRecord& r) { ++r.restartRegistrations; });
    return TRUE;
}

BOOL CWinApp::OnCmdMsg(UINT id) {
    // Walks from the derived map to its bases, and the first matching entry wins, so a derived map
    // overrides a base entry with the same id.
    for (const CommandMap* map = GetMessageMap(); map; map = map->base)
        for (const CommandMapEntry& entry : map->entries)
            if (entry.id == id) {
                entry.handler(this);
                return TRUE;
            }
    return FALSE;
}

void CWinApp::SetRegistryKey(const wchar_t* key) {
    // A null key is recorded as an empty string.
    const std::wstring value = key ? key : L"";
    ui::Record([&](ui::StartupRecord& r) { r.registryKey = value; });
}

HICON CWinApp::LoadIcon(UINT id) const {
    return LoadIconW(AfxGetResourceHandle(), id);
}

CWinApp* AfxGetApp() {
    return ui::g_app.load();
}

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

int AfxWinMain(const std::wstring& programPath) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    if (!ui::g_appNamed.load()) ui::SetApplicationName(ui::BaseName(programPath));
    if (!ui::IsUiThread()) ui::BindUiThread();
    // FALSE: no message loop of the application's own; straight to the exit processing.
    app->InitInstance();
    // InitInstance's result is ignored; the exit code is ExitInstance's.
    return app->ExitInstance();
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (!init) return FALSE;
    const INITCOMMONCONTROLSEX copy = *init;
    ui::Record([&](ui::StartupRecord& r) {
        ++r.commonControlsCalls;
        r.commonControlsSize = copy.dwSize;
        r.commonControlsClasses = copy.dwICC;
    });
    return TRUE;
}

void AfxEnableControlContainer(void*) {
    ui::Record([](ui::StartupRecord& r) { ++r.controlContainerCalls; });
}

CShellManager::CShellManager() {
    ui::Record([](ui::StartupRecord& r) {
        ++r.shellManagersMade;
        ++r.shellManagersAlive;
    });
}

CShellManager::~CShellManager() {
    ui::Record([](ui::StartupRecord& r) { --r.shellManagersAlive; });
}

const CRuntimeClass CMFCVisualManagerWindows::classCMFCVisualManagerWindows = {
    "CMFCVisualManagerWindows"};

void CMFCVisualManager::SetDefaultManager(const CRuntimeClass* managerClass) {
    // A null class is recorded as an empty name.
    const std::string name = managerClass ? managerClass->m_lpszClassName : "";
    ui::Record([&](ui::StartupRecord& r) { r.visualManager = name; });
}
