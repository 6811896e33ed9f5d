// Drives the real dialog under Wine (or Windows): creates it from the
// program's own template, presses its buttons, reads its controls back, and
// catches every message box or file chooser as it opens.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One window that opened modally over the dialog, as the hook saw it.
struct CaughtBox {
    std::string text;      // the message (empty for a file chooser)
    std::string caption;
    HWND owner;
    enum Icon { NONE, STOP, INFO, OTHER } icon;
    int visibleButtons;    // push buttons the user could press
};

// Catches message boxes and file choosers opened by this thread while it
// lives: records each one and dismisses it (OK for a message box; for a file
// chooser, Cancel, or the file given to ChooseFile).
class BoxCatcher {
public:
    BoxCatcher();
    ~BoxCatcher();
    BoxCatcher(const BoxCatcher &) = delete;
    BoxCatcher &operator=(const BoxCatcher &) = delete;

    const std::vector<CaughtBox> &boxes() const { return boxes_; }
    void Clear() { boxes_.clear(); }
    // The next file chooser gets this name typed in and is confirmed.
    void ChooseFile(const std::string &path) { choice_ = path; }
    // The initial file name each file chooser showed.
    const std::vector<std::string> &chooserNames() const { return chooserNames_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK Dismiss(HWND window, UINT, UINT_PTR, DWORD);
    void Catch(HWND box);

    HHOOK hook_;
    std::vector<CaughtBox> boxes_;
    std::vector<std::string> chooserNames_;
    std::string choice_;
};

// The main dialog, registered, created and shown as AppMain does; destroyed
// at the end.
class MainDialog {
public:
    MainDialog();
    ~MainDialog();
    MainDialog(const MainDialog &) = delete;
    MainDialog &operator=(const MainDialog &) = delete;

    HWND window() const { return window_; }
    HWND Item(int id) const { return GetDlgItem(window_, id); }
    HWND list() const;

    void TypePath(const std::string &path);
    // Empties the path field and pastes text (UTF-8) into it from the
    // clipboard, where it is put as CF_UNICODETEXT: how a name in another
    // script reaches the field besides an input method. (WM_CHAR cannot carry
    // a character of several UTF-8 bytes to the field of an 8-bit dialog.)
    void PasteIntoPathField(const std::string &text);
    std::string PathText() const;
    // A mouse click on the button, through the button itself.
    void Press(int id);
    // Messages waiting for the dialog, as the program's message loop runs them.
    void Pump();
    // A key pressed and released through the system's input queue
    // (SendInput), as the user types it, with Shift held when asked; then
    // the message loop runs until the input has been handled.
    void PressKey(WORD key, bool shift = false);
    // A left mouse click at that point of the screen, through the input queue.
    void ClickAt(POINT screen);
    // The id of the control that has the keyboard focus (-1: none of the dialog's).
    int FocusId() const;

    int RowCount() const;
    std::string CellText(int row, int column) const;
    bool IsTicked(int row) const;
    void Tick(int row, bool ticked = true);

private:
    HWND window_;
};

// Text of a window (GetWindowTextA).
std::string WindowText(HWND window);
std::string ClassName(HWND window);
