// The application object: prepares the framework and runs the main dialog as the program's only
// window; the program ends when the dialog ends.
#pragma once
#include "platform/ui/app.h"

class CLumorakApp : public CWinApp {
public:
    CLumorakApp();
    ~CLumorakApp() override = default;

    BOOL InitInstance() override;

protected:
    const CommandMap* GetMessageMap() const override;
};

extern CLumorakApp theApp;
