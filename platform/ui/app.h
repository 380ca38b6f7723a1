// The application object and the framework's entry, with the start-up services of the platform
// that have no visible effect here: they only record that they were called.
#pragma once
#include "platform/ui/handles.h"
#include "platform/ui/ui.h"

#include <span>
#include <string>

constexpr DWORD AFX_RESTART_MANAGER_SUPPORT_RESTART = 0x01;
constexpr UINT ID_HELP = 0xE146;

class CWinApp;

struct CommandMapEntry {
    UINT id;
    void (*handler)(CWinApp* app);
};

struct CommandMap {
    const CommandMap* base;
    std::span<const CommandMapEntry> entries;
};

class CWinApp {
public:
    // With no name, the base name of the program file serves.
    explicit CWinApp(const wchar_t* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance() { return 0; }
    virtual const CommandMap* GetMessageMap() const { return nullptr; }

    // Routes a command through the message maps; FALSE when none handles it.
    BOOL OnCmdMsg(UINT id);
    void SetRegistryKey(const wchar_t* key);
    void OnHelp() {} // the program has no help content
    HICON LoadIcon(UINT id) const;

    CWnd* m_pMainWnd = nullptr;
    DWORD m_dwRestartManagerSupportFlags = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The framework's entry: names the application after the program file, runs the application
// object's InitInstance and its exit processing. The back end and the resources are set first.
int AfxWinMain(const std::wstring& programPath);

// Common controls.
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
constexpr DWORD ICC_WIN95_CLASSES = 0xFF;
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

void AfxEnableControlContainer(void* containerManager = nullptr);

class CShellManager {
public:
    CShellManager();
    ~CShellManager();
    CShellManager(const CShellManager&) = delete;
    CShellManager& operator=(const CShellManager&) = delete;
};

struct CRuntimeClass {
    const char* m_lpszClassName;
};

class CMFCVisualManager {
public:
    static void SetDefaultManager(const CRuntimeClass* managerClass);
};

class CMFCVisualManagerWindows : public CMFCVisualManager {
public:
    static const CRuntimeClass classCMFCVisualManagerWindows;
};

template <class T> const CRuntimeClass* RuntimeClass();
template <> inline const CRuntimeClass* RuntimeClass<CMFCVisualManagerWindows>() {
    return &CMFCVisualManagerWindows::classCMFCVisualManagerWindows;
}

namespace ui {

// What the start-up services were asked.
struct StartupRecord {
    int commonControlsCalls = 0;
    DWORD commonControlsSize = 0;
    DWORD commonControlsClasses = 0;
    int controlContainerCalls = 0;
    int shellManagersMade = 0;
    int shellManagersAlive = 0;
    std::string visualManager;
    std::wstring registryKey;
    int restartRegistrations = 0;
};

StartupRecord Startup();
void ResetStartupRecord();

} // namespace ui
