// Resource and control ids of QVPANL.CPL.
#pragma once

#define IDI_APPLET 101
#define IDD_SETUP 102
#define IDB_CALIB_UP 105
#define IDB_CALIB_DOWN 106
#define IDB_CALIB_FOCUS 107
#define IDD_SCREENCAL 108

// Setup dialog.
#define IDC_CALIBRATE 1000
#define IDC_OPTION 1005
#define IDC_STATUS 1006
#define IDC_INTERFACE 1007
#define IDC_TEST 1004

// Screen calibration dialog.
#define IDC_BANDS 3010
#define IDC_SLIDER 3013
#define IDC_GAMMA 3014
