/*
 * Defines the program's one application object: it prepares common controls and the framework's
 * visual manager, then runs the main dialog modally and ends the program when that dialog closes.
 */
#include "app/updater_app.h"

#include "app/updater_dlg.h"

#include <memory>

CLumorakApp theApp;

CLumorakApp::CLumorakApp() {
    // Asks the restart manager to restart the program after an unexpected end.
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
}

const CommandMap* CLumorakApp::GetMessageMap() const {
    static const CommandMapEntry entries[] = {
        {ID_HELP, [](CWinApp* app) { app->OnHelp(); }},
    };
    static const CommandMap map{nullptr, entries};
    return &map;
}

BOOL CLumorakApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();
    auto shellManager = std::make_unique<CShellManager>();
    CMFCVisualManager::SetDefaultManager(RuntimeClass<CMFCVisualManagerWindows>());
    SetRegistryKey(L"应用程序向导生成的本地应用程序");

    CLumorakDlg dlg;
    // The dialog is the main window only while DoModal runs.
    m_pMainWnd = &dlg;
    dlg.DoModal();

    // Frees the shell manager once the dialog has ended and before the function returns.
    shellManager.reset();
    m_pMainWnd = nullptr; // the dialog object ends with this function
    // Returning FALSE ends the program here, once the dialog is done.
    return FALSE;
}
