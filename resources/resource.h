// Resource identifiers, shared by Dravonis.rc and the dialog code.
#ifndef DRAVONIS_RESOURCE_H
#define DRAVONIS_RESOURCE_H

// Pictures. The application icon has the lowest icon id, so it is the one
// the shell shows for Dravonis.exe.
#define IDB_BACKGROUND 100
#define IDI_APP 200
#define IDI_BROWSE 201

// The main dialog and its controls.
#define IDC_PATH 300
#define IDC_BROWSE 400
#define IDC_SCAN 401
#define IDC_REGENERATE 402
#define IDC_INFO 403
#define IDC_SECTORLIST 500
#define IDD_MAIN 1000

#endif
