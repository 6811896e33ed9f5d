// The Win32 dialog application: one dialog (template IDD_MAIN, window class
// "Dravonis") that hosts the engine's Scan and Regenerate passes over its
// path field and its sector list.
#ifndef DRAVONIS_UI_H
#define DRAVONIS_UI_H

#include <windows.h>

#include "engine/dialog_commands.h"
#include "engine/dialog_texts.h"

extern HINSTANCE AppInstance;   // module of the resources, set by AppMain
extern HWND TooltipWindow;      // the buttons' tooltip control

// ---- Start-up and the dialog (app_main.cpp, main_window.cpp) ---------------

// The rest of a command line behind the program name and the spaces after it.
// A name that begins with a double quote runs up to and including the next
// double quote; otherwise it runs up to the first space.
const char *SkipProgramName(const char *commandLine);

// Registers the class, creates and shows the dialog and runs the message
// loop; returns the exit status (0). When the dialog cannot be created it
// says so in a message box and returns 1. The command line is ignored.
int AppMain(HINSTANCE instance, HINSTANCE previous, const char *commandLine, int show);

// What comes before the dialog: the common controls (list view, tooltips),
// the class "Dravonis" whose windows the dialog template asks for, and
// AppInstance.
void InitApplication(HINSTANCE instance);
void RegisterMainWindowClass(HINSTANCE instance);
// The main dialog from template IDD_MAIN, set up but not shown; NULL when it
// cannot be made. The class must be registered first.
HWND CreateMainDialog(HINSTANCE instance);

// Window procedure of the class (and nominal dialog procedure).
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Keyboard focus (dialog_focus.cpp) -------------------------------------

// Id of the button that Enter presses (DM_GETDEFID): Scan.
int DefaultButtonId();
// Keeps the control (or the focused one, when it is a control of the dialog)
// as the one that gets the focus back when the dialog is active again.
void RememberFocus(HWND dialog, HWND control);
void RememberDialogFocus(HWND dialog);
// The remembered control, or the first tab stop, gets the focus.
void RestoreDialogFocus(HWND dialog);
// The focus to the control, as Tab moves it: an edit field's text selected,
// the default-button look on the focused push button or else on Scan.
void MoveDialogFocus(HWND dialog, HWND control);
void ShowDefaultButtonFor(HWND dialog, HWND focus);

// ---- Sector list (sector_list.cpp) -----------------------------------------

void InitSectorList(HWND list);
void ClearSectorList(HWND list);
void AddSectorListItem(HWND list, int address, const char *info);
void RefreshSectorList(HWND list);
int GetSectorListCount(HWND list);
bool IsSectorListItemChecked(HWND list, int index);
int GetSectorListItemAddress(HWND list, int index);
void SetSectorListItemInfo(HWND list, int index, const char *info);

// ---- Tooltips (tooltips.cpp) -----------------------------------------------

HWND CreateTooltipWindow(HWND owner, HINSTANCE instance);
void AddTooltip(HWND owner, HWND tooltip, HWND control, const char *text);

// ---- Browse, Info and painting (browse_info.cpp, painting.cpp) -------------

void BrowseForImage(HWND dialog);
void ShowInfo(HWND dialog);
BOOL DrawBitmap(HDC dc, int x, int y, HBITMAP bitmap);
// The background bitmap at (0, 0), and continued over any part of the
// window's client area that lies beyond it.
void PaintBackground(HWND window, HDC dc);
HBRUSH ColourStaticText(HDC dc);
void SetBrowseButtonIcon(HWND dialog);

// ---- The engine's host (dialog_host.cpp) -----------------------------------

// A new dialog's list holds no rows, so no image they were scanned from.
void ForgetSectorListPath();

// What the passes see of the dialog: its path field, its sector list, message
// boxes owned by it and the wait cursor.
class DialogHost : public EngineHost {
public:
    explicit DialogHost(HWND dialog);

    int GetPathText(char *buffer, int size) override;
    void ClearSectorList() override;
    void AddSectorListItem(uint32_t address, const char *info) override;
    void RefreshSectorList() override;
    int GetSectorListCount() override;
    int IsSectorListItemChecked(int index) override;
    uint32_t GetSectorListItemAddress(int index) override;
    void SetSectorListItemInfo(int index, const char *info) override;
    void SetSectorListPath(const char *path) override;
    const char *GetSectorListPath() override;
    void ShowMessage(const char *text, const char *caption, MessageKind kind) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

private:
    HWND dialog_;
    HWND list_;
    HCURSOR previousCursor_ = NULL;
};

#endif
