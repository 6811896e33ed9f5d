/*
 * Everything here runs on the test's own thread. A thread-wide CBT hook notices a system dialog as
 * it is activated and gives it a timer; the box's own modal loop runs that timer, which records
 * the box and posts the command that closes it. So a press that opens a box returns by itself,
 * provided a BoxCatcher was constructed first. The dialog's input methods then run the waiting
 * messages, so that a test reads the controls in their final state.
 */
#include "dialog_harness.h"

#include <commctrl.h>

#include <stdexcept>

#include "resources/resource.h"
#include "ui/ui.h"

namespace {

// Hook and timer callbacks get no pointer to an object, so they find the living catcher here. Null
// while there is none.
BoxCatcher *ActiveCatcher;

// Control ids inside the system's message box and file chooser.
enum { MSGBOX_TEXT = 0xFFFF, MSGBOX_ICON_WINE = 0x440, MSGBOX_ICON_WINDOWS = 0x14,
       CHOOSER_NAME_COMBO = 0x47C, CHOOSER_NAME_EDIT = 0x480 };

// A dismissal runs from a timer of the box's own modal loop, so the box has
// finished setting itself up before it is closed.
enum { DISMISS_TIMER = 0x7E57 };

bool IsSystemDialog(HWND window)
{
    // The window class of standard dialogs, message boxes and file choosers among them. The main
    // dialog has a class of its own, so the hook leaves it alone.
    return ClassName(window) == "#32770";
}

CaughtBox::Icon IconOf(HWND box)
{
    HWND iconControl = GetDlgItem(box, MSGBOX_ICON_WINE);
    if (iconControl == NULL)
        iconControl = GetDlgItem(box, MSGBOX_ICON_WINDOWS);
    HICON icon = iconControl ? reinterpret_cast<HICON>(SendMessageA(iconControl, STM_GETICON, 0, 0)) : NULL;
    // The icon test comes first: a missing control leaves icon null, so IsWindowVisible gets a
    // real window.
    if (icon == NULL || !IsWindowVisible(iconControl))
        return CaughtBox::NONE;
    // System icons loaded with a NULL instance are shared, so equal handles mean the same icon.
    if (icon == LoadIconA(NULL, IDI_HAND))
        return CaughtBox::STOP;
    if (icon == LoadIconA(NULL, IDI_ASTERISK))
        return CaughtBox::INFO;
    return CaughtBox::OTHER;
}

int VisibleButtons(HWND box)
{
    int count = 0;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Check boxes and group boxes are of class Button too and count here when visible.
        if (ClassName(child) == "Button" && IsWindowVisible(child))
            ++count;
    }
    return count;
}

// Catch tells a file chooser from a message box by this result: null means a message box.
HWND ChooserNameField(HWND chooser)
{
    HWND field = GetDlgItem(chooser, CHOOSER_NAME_COMBO);
    if (field == NULL)
        field = GetDlgItem(chooser, CHOOSER_NAME_EDIT);
    return field;
}

}  // namespace

std::string WindowText(HWND window)
{
    // Text over 1023 bytes is cut; if the call fails, the result is the empty string.
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassName(HWND window)
{
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

BoxCatcher::BoxCatcher()
{
    // Thrown before anything is changed, so the catcher already living keeps its hook and its
    // place.
    if (ActiveCatcher != nullptr)
        throw std::logic_error("one BoxCatcher at a time");
    ActiveCatcher = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, NULL, GetCurrentThreadId());
}

BoxCatcher::~BoxCatcher()
{
    UnhookWindowsHookEx(hook_);
    ActiveCatcher = nullptr;
}

LRESULT CALLBACK BoxCatcher::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && ActiveCatcher != nullptr) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // A box can be activated more than once; the property lets only the first activation start
        // the timer.
        if (IsSystemDialog(window) && GetPropA(window, "caught") == NULL) {
            SetPropA(window, "caught", reinterpret_cast<HANDLE>(1));
            SetTimer(window, DISMISS_TIMER, 50, Dismiss);
        }
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}

void CALLBACK BoxCatcher::Dismiss(HWND window, UINT, UINT_PTR, DWORD)
{
    // A timer repeats until it is killed, so this comes first and the box is recorded once.
    KillTimer(window, DISMISS_TIMER);
    RemovePropA(window, "caught");
    // The catcher may have gone during the 50 ms between hook and timer.
    if (ActiveCatcher != nullptr)
        ActiveCatcher->Catch(window);
}

void BoxCatcher::Catch(HWND box)
{
    CaughtBox caught;
    caught.caption = WindowText(box);
    caught.owner = GetWindow(box, GW_OWNER);
    HWND name = ChooserNameField(box);
    if (name != NULL) {
        // A file chooser.
        caught.icon = CaughtBox::NONE;
        caught.visibleButtons = VisibleButtons(box);
        chooserNames_.push_back(WindowText(name));
        boxes_.push_back(caught);
        if (choice_.empty()) {
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        } else {
            SetWindowTextA(name, choice_.c_str());
            // One ChooseFile serves one chooser. Should this chooser stay open and be activated
            // again, it is caught anew and cancelled.
            choice_.clear();
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
        return;
    }
    char text[1024] = "";
    GetDlgItemTextA(box, MSGBOX_TEXT, text, sizeof text);
    caught.text = text;
    caught.icon = IconOf(box);
    caught.visibleButtons = VisibleButtons(box);
    boxes_.push_back(caught);
    // Posted, not sent, so that this callback returns before the box acts on the command.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

MainDialog::MainDialog()
{
    window_ = CreateMainDialog(AppInstance);
    if (window_ == NULL)
        throw std::runtime_error("the main dialog could not be created");
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    Pump();
}

MainDialog::~MainDialog()
{
    DestroyWindow(window_);
    // WM_DESTROY posted a quit message meant for the program's loop.
    MSG message;
    // Discards what is left without dispatching it. A WM_QUIT left behind would end the next modal
    // loop on this thread, such as a later test's message box.
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    }
}

HWND MainDialog::list() const
{
    return Item(IDC_SECTORLIST);
}

void MainDialog::TypePath(const std::string &path)
{
    SetDlgItemTextA(window_, IDC_PATH, path.c_str());
}

void MainDialog::PasteIntoPathField(const std::string &text)
{
    // Length -1 counts the terminating zero as well, which CF_UNICODETEXT needs: "ab" gives 3
    // units, 6 bytes.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(n) * sizeof(WCHAR));
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, static_cast<LPWSTR>(GlobalLock(memory)), n);
    GlobalUnlock(memory);
    if (!OpenClipboard(window_))
        throw std::runtime_error("cannot open the clipboard");
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, memory);  // the clipboard owns it now
    CloseClipboard();
    const HWND field = Item(IDC_PATH);
    SetFocus(field);
    // Pasting inserts at the caret, so the old text has to go first.
    SetWindowTextA(field, "");
    SendMessageA(field, WM_PASTE, 0, 0);
    Pump();
}

std::string MainDialog::PathText() const
{
    return WindowText(Item(IDC_PATH));
}

void MainDialog::Press(int id)
{
    // Sent, so it returns only after the button's command has run, including any box that command
    // opens.
    SendMessageA(Item(id), BM_CLICK, 0, 0);
    Pump();
}

void MainDialog::Pump()
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        // Skipped rather than obeyed, so the messages queued behind it still run.
        if (message.message == WM_QUIT)
            continue;
        // IsDialogMessage handles Tab, Enter and Escape and dispatches what it accepts;
        // dispatching such a message again would run it twice.
        if (!IsDialogMessageA(window_, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

namespace {

INPUT KeyInput(WORD key, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, 0 /* MAPVK_VK_TO_VSC */));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT MouseInput(DWORD flags)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

}  // namespace

// Input goes to the foreground window's thread; the messages it makes, and
// those they make in turn, are run before the test reads the dialog again.
void MainDialog::PressKey(WORD key, bool shift)
{
    SetForegroundWindow(window_);
    std::vector<INPUT> inputs;
    if (shift)
        inputs.push_back(KeyInput(VK_SHIFT, false));
    inputs.push_back(KeyInput(key, false));
    inputs.push_back(KeyInput(key, true));
    if (shift)
        inputs.push_back(KeyInput(VK_SHIFT, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // Input reaches the queue with a delay, so a single pass could find it empty. Five rounds give
    // it at least 50 ms.
    for (int round = 0; round < 5; ++round) {
        Sleep(10);
        Pump();
    }
}

void MainDialog::ClickAt(POINT screen)
{
    SetForegroundWindow(window_);
    // The button events carry no position; they happen wherever the cursor is.
    SetCursorPos(screen.x, screen.y);
    INPUT inputs[] = {MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)};
    SendInput(2, inputs, sizeof(INPUT));
    for (int round = 0; round < 5; ++round) {
        Sleep(10);
        Pump();
    }
}

int MainDialog::FocusId() const
{
    HWND focus = GetFocus();
    // Only direct children count: a window inside a control, or one of another dialog, gives -1.
    if (focus == NULL || GetParent(focus) != window_)
        return -1;
    return GetDlgCtrlID(focus);
}

int MainDialog::RowCount() const
{
    return static_cast<int>(SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0));
}

std::string MainDialog::CellText(int row, int column) const
{
    char text[256] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

bool MainDialog::IsTicked(int row) const
{
    const UINT state = static_cast<UINT>(SendMessageA(list(), LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
    // A list view's check box is its state image: 1 is unticked, 2 is ticked.
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void MainDialog::Tick(int row, bool ticked)
{
    LVITEMA item = {};
    // The mask confines the change to the tick, so selection and focus of the row stay. Row -1
    // would set all rows.
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1);
    SendMessageA(list(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}
