// The engine's host in the dialog: the passes read the path field, fill and
// read the sector list, and show their messages and the wait cursor here.
#include "ui/ui.h"

#include "resources/resource.h"

static UINT MessageBoxType(MessageKind kind)
{
    switch (kind) {
    case MESSAGE_STOP:
        return MB_ICONHAND;
    case MESSAGE_INFO:
        return MB_ICONASTERISK;
    case MESSAGE_PLAIN:
        break;
    }
    return MB_OK;
}

// The path the sector list's rows were scanned from. A host lives for one
// command, the list for the dialog: the path is kept as long as the list.
static char SectorListPath[IMAGE_PATH_SIZE];

void ForgetSectorListPath()
{
    SectorListPath[0] = '\0';
}

DialogHost::DialogHost(HWND dialog) : dialog_(dialog), list_(GetDlgItem(dialog, IDC_SECTORLIST)) {}

int DialogHost::GetPathText(char *buffer, int size)
{
    // Measured on the text itself: GetWindowTextLengthA may count more than
    // there is (it allows for multi-byte characters, and in UTF-8 most are),
    // and a copy cut short to size may end before a character rather than
    // at size - 1. Whatever does not fit here is too long for any caller.
    char whole[4 * IMAGE_PATH_SIZE];
    const int length = GetDlgItemTextA(dialog_, IDC_PATH, whole, sizeof whole);
    lstrcpynA(buffer, whole, size);
    return length;
}

void DialogHost::ClearSectorList()
{
    ::ClearSectorList(list_);
}

void DialogHost::AddSectorListItem(uint32_t address, const char *info)
{
    ::AddSectorListItem(list_, static_cast<int>(address), info);
}

void DialogHost::RefreshSectorList()
{
    ::RefreshSectorList(list_);
}

int DialogHost::GetSectorListCount()
{
    return ::GetSectorListCount(list_);
}

int DialogHost::IsSectorListItemChecked(int index)
{
    return ::IsSectorListItemChecked(list_, index) ? 1 : 0;
}

uint32_t DialogHost::GetSectorListItemAddress(int index)
{
    return static_cast<uint32_t>(::GetSectorListItemAddress(list_, index));
}

void DialogHost::SetSectorListItemInfo(int index, const char *info)
{
    ::SetSectorListItemInfo(list_, index, info);
}

void DialogHost::SetSectorListPath(const char *path)
{
    lstrcpynA(SectorListPath, path, IMAGE_PATH_SIZE);
}

const char *DialogHost::GetSectorListPath()
{
    return SectorListPath;
}

void DialogHost::ShowMessage(const char *text, const char *caption, MessageKind kind)
{
    MessageBoxA(dialog_, text, caption, MessageBoxType(kind));
}

void DialogHost::BeginWaitCursor()
{
    previousCursor_ = SetCursor(LoadCursorA(NULL, IDC_WAIT));
}

void DialogHost::EndWaitCursor()
{
    SetCursor(previousCursor_);
}
