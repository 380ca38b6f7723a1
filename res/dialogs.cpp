/*
 * Describes the main updater dialog and the about box as constant arrays of control templates that
 * the resource module exposes. In the main dialog the progress bar and the done line lack
 * WS_VISIBLE, so both start hidden.
 */
#include "platform/ui/ui.h"
#include "res/resources.h"

namespace res {

// The main dialog: two status lines and a progress bar in a frame.
constexpr ui::ControlTemplate kUpdaterControls[] = {
    {IDC_STATUS, L"static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER | SS_CENTERIMAGE, 0, 39,
     18, 139, 13, L"", 0},
    {IDC_PROGRESS, L"msctls_progress32", WS_CHILD | WS_BORDER, 0, 21, 56, 180, 9, L"", 0},
    {IDC_FRAME, L"button", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 7, 6, 208, 66, L"", 0},
    {IDC_DONE, L"static", WS_CHILD | WS_GROUP | SS_CENTER | SS_CENTERIMAGE, 0, 39, 32, 139, 13, L"",
     0},
};

// The three labels use id -1. The icon control's last field is IDR_MAINFRAME, the icon it shows.
constexpr ui::ControlTemplate kAboutControls[] = {
    {-1, L"static", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 14, 14, 20, 20, L"", IDR_MAINFRAME},
    {-1, L"static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0, 42, 14, 114, 8,
     L"Camera Updater", 0},
    {-1, L"static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0, 42, 26, 114, 8,
     L"Copyright (C) 2020 Vaneo", 0},
    {IDOK, L"button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 113, 41,
     50, 14, L"OK", 0},
};

extern const ui::DialogTemplate kDialogs[2];
const ui::DialogTemplate kDialogs[2] = {
    {IDD_UPDATER_DIALOG, ui::LANG_ENGLISH_NEUTRAL, L"Camera Updater",
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS, WS_EX_APPWINDOW, 0,
     0, 222, 81, L"MS Shell Dlg", 9, 400, false, 1, kUpdaterControls},
    {IDD_ABOUTBOX, ui::LANG_ENGLISH_NEUTRAL, L"About Camera Updater",
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 0, 0, 0, 170,
     62, L"MS Shell Dlg", 9, 0, false, 1, kAboutControls},
};

} // namespace res
