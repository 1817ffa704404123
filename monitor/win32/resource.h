// Identifiers of the monitor's resources, shared by the resource script
// and the window and dialog procedures.
#pragma once

#define IDM_ABOUT 100
#define IDM_CLOSE 40001
#define IDM_PREFERENCES 40008
#define IDC_BROWSE 40004
#define IDC_HISTORY 40005
#define IDC_LAUNCH_LABEL 40006
#define IDS_BROWSE_TITLE 1
#define IDS_BROWSE_FILTER 2
#define IDS_PREFERENCES 5
#define IDS_CLOSE 6
#define IDS_ABOUT 7
#define IDS_TITLE 10
#define IDS_PATH_REFUSED 11
