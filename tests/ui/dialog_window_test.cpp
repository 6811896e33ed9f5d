// The main dialog as it opens: class, caption, frame, template controls,
// focus, the keys and commands that must do nothing, tooltips and painting.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "dialog_harness.h"
#include "resources/resource.h"
#include "ui/ui.h"

namespace {

TEST(MainWindow, HasItsClassCaptionAndAFixedFrame)
{
    MainDialog dialog;
    HWND w = dialog.window();
    EXPECT_EQ(ClassName(w), "Dravonis");
    EXPECT_EQ(WindowText(w), "Dravonis 1.0b");
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0) << "no maximize box";
    EXPECT_EQ(style & WS_THICKFRAME, 0) << "no sizing border";
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_NE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
    EXPECT_TRUE(IsWindowVisible(w));

    // The class: dialog extra bytes of this platform, the application icon.
    WNDCLASSEXA wc = {};
    // GetClassInfoEx needs the structure's size filled in beforehand.
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(AppInstance, "Dravonis", &wc));
    EXPECT_EQ(wc.cbWndExtra, DLGWINDOWEXTRA);
    // The value of 32-bit Windows; a 64-bit build has 48. The dialog manager keeps its own data in
    // these bytes, so a dialog class with fewer would not do.
    EXPECT_EQ(DLGWINDOWEXTRA, 30);
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_NE(wc.hIcon, nullptr);
    EXPECT_NE(wc.hIconSm, nullptr);
    // A class may name a system colour instead of a brush, as its index plus one, so that colour 0
    // differs from a null brush.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(wc.hbrBackground), COLOR_BTNFACE + 1);
}

TEST(MainWindow, OpensCentredWithTheFocusInTheEmptyPathField)
{
    MainDialog dialog;
    EXPECT_EQ(GetFocus(), dialog.Item(IDC_PATH));
    EXPECT_EQ(dialog.PathText(), "");

    RECT window, screen;
    GetWindowRect(dialog.window(), &window);
    // The work area leaves out the taskbar, so this is not the centre of the whole screen. The
    // tolerance of 2 pixels takes up the rounding of the halves.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
    EXPECT_NEAR((window.left + window.right) / 2, (screen.left + screen.right) / 2, 2);
    EXPECT_NEAR((window.top + window.bottom) / 2, (screen.top + screen.bottom) / 2, 2);
}

// What one control of the template must look like. The class name is compared without regard to
// case, the text only as a prefix.
struct TemplateControl {
    int id;
    const char *className;
    const char *text;
    RECT units;     // x, y, width, height in dialog units
    LONG styles;    // must all be set
    bool border;    // WS_BORDER, which edit and list controls turn into a sunken edge
};

// The controls in template order, which is also the tab order.
const TemplateControl TemplateControls[] = {
    {IDC_PATH, "Edit", "", {8, 35, 170, 14}, WS_TABSTOP | ES_AUTOHSCROLL, true},
    {IDC_BROWSE, "Button", "...", {188, 35, 17, 14}, WS_TABSTOP | BS_ICON, false},
    {IDC_SECTORLIST, "SysListView32", "SectorList", {8, 57, 197, 67},
     WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, true},
    {IDC_SCAN, "Button", "Scan", {8, 132, 50, 14}, WS_TABSTOP | BS_DEFPUSHBUTTON, false},
    {IDC_REGENERATE, "Button", "Regenerate", {81, 132, 50, 14}, WS_TABSTOP, false},
    {IDC_INFO, "Button", "Info", {154, 132, 50, 14}, WS_TABSTOP, false},
    {0, "Static", "Dravonis 1.0 beta1", {8, 150, 197, 8}, WS_GROUP, false},
};

TEST(MainWindow, HoldsTheTemplateControlsInTabOrder)
{
    MainDialog dialog;
    // The dialog manager creates the controls in template order, and walking the siblings from the
    // first child gives that order back. A missing control stops the test at the null check; a
    // surplus one shows after the loop.
    HWND child = GetWindow(dialog.window(), GW_CHILD);
    for (const TemplateControl &expected : TemplateControls) {
        SCOPED_TRACE(expected.id);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), expected.id);
        EXPECT_STRCASEEQ(ClassName(child).c_str(), expected.className);
        // rfind from position 0 finds the text only at the very start, so the credit line may go
        // on after "beta1", and an empty expected text accepts whatever the control holds.
        EXPECT_EQ(WindowText(child).rfind(expected.text, 0), 0u) << WindowText(child);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        EXPECT_EQ(style & expected.styles, expected.styles);
        EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
        if (expected.border) {
            EXPECT_TRUE((style & WS_BORDER) || (GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
        }

        // With base units of 6 x 13, Scan's y of 132 becomes 214.5, rounded to 215, and its height
        // of 14 becomes 22.75, rounded to 23. Mapping the bottom edge instead, 146 to 237, would
        // give a height of 22, one pixel less.
        RECT want = expected.units;   // position and size map separately, as at creation
        MapDialogRect(dialog.window(), &want);
        RECT got;
        GetWindowRect(child, &got);
        // The two corners of the rectangle are converted as two points, from the screen to the
        // dialog's client area.
        MapWindowPoints(NULL, dialog.window(), reinterpret_cast<POINT *>(&got), 2);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.right - got.left, want.right);
        EXPECT_EQ(got.bottom - got.top, want.bottom);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr) << "no further controls";
}

TEST(MainWindow, TemplateIsItalianAndFontIsEightPointMsSansSerif)
{
    EXPECT_NE(FindResourceExA(AppInstance, MAKEINTRESOURCEA(5) /* RT_DIALOG */, MAKEINTRESOURCEA(IDD_MAIN),
                              MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN)),
              nullptr);
    MainDialog dialog;
    // The dialog manager hands the template's font to every control.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog.Item(IDC_PATH), WM_GETFONT, 0, 0));
    // A control that was given no font answers null and draws with the system font.
    ASSERT_NE(font, nullptr);
    LOGFONTA logFont = {};
    GetObjectA(font, sizeof logFont, &logFont);
    // GetObject returns the font as it was requested, not the face that the font mapper picked for
    // it.
    EXPECT_STRCASEEQ(logFont.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(logFont.lfItalic, 0);
    HDC screen = GetDC(NULL);
    // A negative height means the height of the characters without internal leading. At 96 dots
    // per inch, 8 points are 10.67 pixels, rounded to 11.
    EXPECT_EQ(-logFont.lfHeight, MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(NULL, screen);
}

// Keys and commands outside the command table: nothing opens, nothing closes.
TEST(MainWindow, EscapeOkAndPathNotificationsDoNothing)
{
    // Declared before the dialog, so it is destroyed after it and also sees a box opened while the
    // dialog is created or closed.
    BoxCatcher catcher;
    MainDialog dialog;
    dialog.TypePath("C:\\no such folder\\image.bin");
    // Posted so that it passes through the message loop, where IsDialogMessage turns Escape into
    // an IDCANCEL command. The last argument holds repeat count 1 and scan code 1; the release
    // below also sets the two top bits, for a key that was down and is going up.
    PostMessageA(dialog.Item(IDC_PATH), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(dialog.Item(IDC_PATH), WM_KEYUP, VK_ESCAPE, 0xC0010001);
    dialog.Pump();
    // The low word is the control, the high word its notification. Scan with BN_SETFOCUS has the
    // button's id but is no click, so a handler that looks at the id alone would fail here.
    for (WPARAM command : {WPARAM(IDOK), WPARAM(IDCANCEL), MAKEWPARAM(IDC_PATH, EN_CHANGE),
                           MAKEWPARAM(IDC_SCAN, BN_SETFOCUS), WPARAM(404), WPARAM(399)}) {
        EXPECT_EQ(SendMessageA(dialog.window(), WM_COMMAND, command, 0), 0);
    }
    dialog.Pump();
    EXPECT_TRUE(catcher.boxes().empty());
    EXPECT_TRUE(IsWindow(dialog.window()));
    EXPECT_TRUE(IsWindowVisible(dialog.window()));
}

TEST(MainWindow, RegistersATipForEachButton)
{
    MainDialog dialog;
    ASSERT_NE(TooltipWindow, nullptr);
    EXPECT_STRCASEEQ(ClassName(TooltipWindow).c_str(), "tooltips_class32");
    EXPECT_EQ(GetWindow(TooltipWindow, GW_OWNER), dialog.window());
    // With this style the tips also appear while the dialog is not the active window.
    EXPECT_NE(GetWindowLongA(TooltipWindow, GWL_STYLE) & TTS_ALWAYSTIP, 0);
    // The loop below asks for tools 0 to 3, so it needs exactly this count.
    ASSERT_EQ(SendMessageA(TooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 4);

    struct Tip {
        int id;
        const char *text;
    };
    const Tip tips[] = {
        {IDC_BROWSE, "Choose a RAW CD image file"},
        {IDC_SCAN, "Scan file looking for bad EDC/ECC"},
        {IDC_REGENERATE, "Rebuild bad EDC/ECC"},
        {IDC_INFO, "Full info about this tool"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(tips[i].id);
        char text[256] = "";
        TOOLINFOA tool = {};
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        tool.lpszText = text;
        ASSERT_TRUE(SendMessageA(TooltipWindow, TTM_ENUMTOOLSA, i, reinterpret_cast<LPARAM>(&tool)));
        // With TTF_IDISHWND the tool's id is the button's window handle, not its control id.
        EXPECT_EQ(tool.uId, reinterpret_cast<UINT_PTR>(dialog.Item(tips[i].id)));
        EXPECT_EQ(tool.hwnd, dialog.window());
        // TTF_SUBCLASS makes the tooltip watch the button's mouse messages itself; without it the
        // program would have to relay them.
        EXPECT_EQ(tool.uFlags & (TTF_IDISHWND | TTF_SUBCLASS), UINT(TTF_IDISHWND | TTF_SUBCLASS));
        EXPECT_STREQ(text, tips[i].text);
    }
    // The structure up to and including lpszText, in a 32-bit build: six fields of 4 bytes and a
    // rectangle of 16.
    EXPECT_EQ(TTTOOLINFOA_V1_SIZE, 40);
}

// The tooltip control subclasses the buttons: the pointer resting on one
// shows its tip, even though the test's message loop does nothing for it.
TEST(MainWindow, HoveringShowsTheTipOfButtonsOnly)
{
    MainDialog dialog;
    struct Hover {
        int id;
        const char *tip;   // nullptr: no tip
    };
    // Controls with and without a tip alternate, so a tip left over from the one before would be
    // noticed.
    const Hover hovers[] = {
        {IDC_SCAN, "Scan file looking for bad EDC/ECC"},
        {IDC_PATH, nullptr},
        {IDC_INFO, "Full info about this tool"},
        {IDC_SECTORLIST, nullptr},
        {IDC_BROWSE, "Choose a RAW CD image file"},
    };
    for (const Hover &hover : hovers) {
        SCOPED_TRACE(hover.id);
        RECT r;
        GetWindowRect(dialog.Item(hover.id), &r);
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        bool shown = false;
        // The tip comes after a delay and by a timer, so the loop has to pump as well as sleep. It
        // stops as soon as the tip shows; a control without one takes the full 1.5 seconds.
        for (int waited = 0; waited < 1500 && !shown; waited += 20) {
            Sleep(20);
            dialog.Pump();
            shown = IsWindowVisible(TooltipWindow);
        }
        EXPECT_EQ(shown, hover.tip != nullptr);
        if (shown && hover.tip != nullptr) {
            char text[256] = "";
            TOOLINFOA tool = {};
            tool.cbSize = TTTOOLINFOA_V1_SIZE;
            tool.lpszText = text;
            // The text is copied to the buffer that lpszText points to.
            ASSERT_TRUE(SendMessageA(TooltipWindow, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
            EXPECT_STREQ(text, hover.tip);
        }
        // Away from the dialog, so the next control starts without a tip.
        SetCursorPos(0, 0);
        // A tip still fading from this control would be taken for the next one's.
        for (int waited = 0; waited < 1000 && IsWindowVisible(TooltipWindow); waited += 20) {
            Sleep(20);
            dialog.Pump();
        }
    }
}

// The background bitmap's own pixels, to compare the screen with.
class BackgroundBitmap {
public:
    // Holds the bitmap selected in a memory device context, which is what GetPixel reads from.
    BackgroundBitmap()
        : bitmap_(LoadBitmapA(AppInstance, MAKEINTRESOURCEA(IDB_BACKGROUND))), memory_(CreateCompatibleDC(NULL)),
          previous_(SelectObject(memory_, bitmap_))
    {
        BITMAP info = {};
        GetObjectA(bitmap_, sizeof info, &info);
        width = info.bmWidth;
        height = info.bmHeight;
    }
    ~BackgroundBitmap()
    {
        // A bitmap cannot be deleted while it is selected in a device context, so the previous one
        // goes back first.
        SelectObject(memory_, previous_);
        DeleteDC(memory_);
        DeleteObject(bitmap_);
    }
    BackgroundBitmap(const BackgroundBitmap &) = delete;
    BackgroundBitmap &operator=(const BackgroundBitmap &) = delete;

    // Outside the bitmap GetPixel returns CLR_INVALID, which equals no real colour.
    COLORREF At(int x, int y) const { return GetPixel(memory_, x, y); }
    int width = 0, height = 0;

private:
    // These three are initialised in the order declared here, and SelectObject needs the first
    // two, so previous_ has to stay last.
    HBITMAP bitmap_;
    HDC memory_;
    HGDIOBJ previous_;
};

// What the dialog shows in its client area, painted afresh.
class ClientPixels {
public:
    explicit ClientPixels(HWND window) : window_(window)
    {
        // RDW_UPDATENOW paints before the call returns, without the message loop, and
        // RDW_ALLCHILDREN takes the controls along. Pixels are read only after that, straight from
        // the window, which therefore has to be visible and uncovered.
        RedrawWindow(window, NULL, NULL, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        dc_ = GetDC(window);
    }
    ~ClientPixels() { ReleaseDC(window_, dc_); }
    ClientPixels(const ClientPixels &) = delete;
    ClientPixels &operator=(const ClientPixels &) = delete;

    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HWND window_;
    HDC dc_;
};

// The bitmap lies under the whole client area; no other painting shows where
// no control covers it.
TEST(MainWindow, PaintsTheBackgroundBitmap)
{
    MainDialog dialog;
    BackgroundBitmap bitmap;
    ASSERT_EQ(bitmap.width, 320);
    RECT client;
    GetClientRect(dialog.window(), &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 262);
    ClientPixels screen(dialog.window());
    // Corners and the strip between the path field and the list.
    const POINT points[] = {{2, 2}, {client.right - 3, 2}, {100, 20}, {60, 84}, {2, client.bottom - 3}};
    // At 6 x 13 the path field covers y from 57 to 79 and the list starts at 93, so the point (60,
    // 84) lies between them.
    for (const POINT &p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(screen.At(p.x, p.y), bitmap.At(p.x, p.y));
    }
}

// A client area larger than the bitmap (a wider dialog font, a higher DPI)
// is painted all over: the right-most column goes on to the right edge, the
// last stripe pair repeats down to the bottom.
TEST(MainWindow, BackgroundGoesOnBeyondTheBitmap)
{
    MainDialog dialog;
    BackgroundBitmap bitmap;
    RECT frame;
    GetWindowRect(dialog.window(), &frame);
    // The frame keeps its thickness, so the client area grows by the same 90 and 70 pixels, from
    // 320 x 262 to 410 x 332.
    SetWindowPos(dialog.window(), NULL, 0, 0, frame.right - frame.left + 90, frame.bottom - frame.top + 70,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(dialog.window(), &client);
    ASSERT_GE(client.right, bitmap.width + 90);
    ASSERT_GE(client.bottom, bitmap.height + 70);
    ClientPixels screen(dialog.window());

    const int w = bitmap.width, h = bitmap.height;
    auto expected = [&](int x, int y) {
        // Right of the bitmap, x stays at the last column. Below it, y alternates between the last
        // two rows: with h = 262, y = 262 reads row 260, 263 reads 261 and 264 reads 260 again.
        return bitmap.At(x < w ? x : w - 1, y < h ? y : h - 2 + (y - h) % 2);
    };
    int checked = 0;
    // The odd step makes y alternate between even and odd, so both rows of the stripe pair are
    // checked.
    for (int y = 1; y < client.bottom; y += 7) {
        for (int x = 1; x < client.right; x += 7) {
            if (x < w && y < h)
                continue;   // the bitmap itself, with the controls on it
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // ASSERT ends the test at the first wrong pixel instead of reporting hundreds.
            ASSERT_EQ(screen.At(x, y), expected(x, y));
            ++checked;
        }
    }
    // Shows that the loop did reach the added area: a client of 410 x 332 gives 1084 points
    // outside the bitmap.
    EXPECT_GT(checked, 300);
    // The steps of 7 end at (407, 330) in that client, short of the corner at (409, 331).
    EXPECT_EQ(screen.At(client.right - 1, client.bottom - 1), expected(client.right - 1, client.bottom - 1));
    EXPECT_EQ(screen.At(5, 5), bitmap.At(5, 5)) << "the bitmap itself stays unscaled at (0, 0)";
}

// The credit line's letters are navy, and it has no background box: every
// other pixel of it is the bitmap's.
TEST(MainWindow, CreditLineIsNavyTextOnTheBitmap)
{
    MainDialog dialog;
    BackgroundBitmap bitmap;
    RECT line;
    // The credit line is the control with id 0 in the template.
    GetWindowRect(dialog.Item(0), &line);
    MapWindowPoints(NULL, dialog.window(), reinterpret_cast<POINT *>(&line), 2);
    ClientPixels screen(dialog.window());
    int navy = 0, other = 0;
    for (int y = line.top; y < line.bottom; ++y) {
        for (int x = line.left; x < line.right; ++x) {
            const COLORREF got = screen.At(x, y);
            // An exact match: letters with smoothed edges would have in-between colours and count
            // as neither text nor bitmap.
            if (got == RGB(0, 0, 128)) {
                ++navy;
            } else if (got != bitmap.At(x, y)) {
                ++other;
                ADD_FAILURE() << "neither text nor bitmap at " << x << "," << y;
                // Gives up at the sixth stray pixel, so that a background box does not report its
                // whole area.
                if (other > 5)
                    return;
            }
        }
    }
    // Without this a line with no text at all would pass, since all its pixels would be the
    // bitmap's.
    EXPECT_GT(navy, 100) << "the letters";
}

TEST(MainWindow, BrowseButtonShowsItsIcon)
{
    MainDialog dialog;
    HICON icon = reinterpret_cast<HICON>(SendMessageA(dialog.Item(IDC_BROWSE), BM_GETIMAGE, IMAGE_ICON, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    // GetIconInfo makes new copies of both bitmaps, which the caller has to delete; the icon
    // itself stays the button's.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour = {};
    GetObjectA(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, 16);
    EXPECT_EQ(colour.bmHeight, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST(MainWindow, ClosingPostsQuitWithCodeZero)
{
    HWND window;
    {
        MainDialog dialog;
        window = dialog.window();
        SendMessageA(window, WM_CLOSE, 0, 0);   // the close box
        EXPECT_FALSE(IsWindow(window));
        MSG message;
        // Has to happen while the dialog object lives, because its destructor empties the queue,
        // and without Pump, which drops WM_QUIT. The filter takes the quit message whatever else
        // is waiting.
        ASSERT_TRUE(PeekMessageA(&message, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(message.wParam, 0u);
    }
}

}  // namespace
