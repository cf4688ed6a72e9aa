// Resource numbers of the control module, shared by the .rc and the code.
#pragma once

#define IDS_CONTROL_TYPE_NAME 1
#define IDS_PROPPAGE_TYPE_NAME 2
#define IDS_PROPPAGE_CAPTION 200
#define IDD_PROPPAGE 200
#define IDB_TOOLBOX 1
#define IDC_PROPPAGE_TEXT 1000
