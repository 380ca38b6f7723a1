// Resource ids of the updater: dialogs, controls, strings, icon and the system-menu command.
#pragma once

#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_UPDATER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_STATUS 1001
#define IDC_DONE 1002
#define IDC_PROGRESS 1008
#define IDC_FRAME 1012
