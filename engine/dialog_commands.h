// The dialog's two commands, Scan and Regenerate: they reach their user
// only through EngineHost (the path field, the sector list, message boxes
// and the wait cursor), open the image for each command, and show the
// dialog's own texts (engine/dialog_texts.h).
#ifndef DRAVONIS_ENGINE_DIALOG_COMMANDS_H
#define DRAVONIS_ENGINE_DIALOG_COMMANDS_H

#include "engine/scan.h"

// The image path of the dialog's current command: at most 255 characters
// and a NUL. Filled from the host's path field by each pass (and by the
// dialog's Browse).
enum { IMAGE_PATH_SIZE = 256 };
extern char ImagePath[IMAGE_PATH_SIZE];

// Message box icon kinds the passes use.
enum MessageKind {
    MESSAGE_PLAIN,   // MB_OK, no icon
    MESSAGE_STOP,    // MB_ICONHAND
    MESSAGE_INFO     // MB_ICONASTERISK
};

// What the dialog's commands need from the dialog. Rows are indexed from 0
// in the order they were added.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    // Copies the path field into buffer (at most size - 1 characters and a
    // NUL) and returns the full length of the field's text.
    virtual int GetPathText(char *buffer, int size) = 0;

    virtual void ClearSectorList() = 0;
    virtual void AddSectorListItem(uint32_t address, const char *info) = 0;
    virtual void RefreshSectorList() = 0;
    virtual int GetSectorListCount() = 0;
    virtual int IsSectorListItemChecked(int index) = 0;
    virtual uint32_t GetSectorListItemAddress(int index) = 0;
    virtual void SetSectorListItemInfo(int index, const char *info) = 0;

    // The path, as the path field read, of the image the list's rows were
    // scanned from: set by a scan as it empties the list for its rows, read
    // by Regenerate, which writes into no other file. Empty until a scan.
    virtual void SetSectorListPath(const char *path) = 0;
    virtual const char *GetSectorListPath() = 0;

    // A modal message box; returns once the user has dismissed it.
    virtual void ShowMessage(const char *text, const char *caption, MessageKind kind) = 0;
    // Wait cursor on while a pass walks the file, off at its end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

// The Scan command: lists every Form 1 sector from address 172 whose sync,
// header address, EDC or ECC differ from its rebuilt copy. Returns what it
// also showed.
ScanResult ScanImage(EngineHost &host);

struct RegenerateResult {
    PassStatus status;        // PASS_COMPLETED or PASS_OPEN_FAILED (also for an empty list: nothing opened)
    OpenFailure openFailure;
    int regenerated, failed;  // ticked rows
    bool pathChanged;         // PASS_OPEN_FAILED: the field names another path than the list's; not opened
};

// The Regenerate command: rewrites each ticked row's sector in place, in the
// file the list was scanned from; when the path field names another path,
// writes nothing and says so.
RegenerateResult RegenerateSectors(EngineHost &host);

#endif
