// Image scan and repair engine: the raw image file, its sector addressing and
// format probe, and the two passes behind the Scan and Regenerate commands.
//
// The engine reaches its user only through EngineHost (the path field, the
// sector list, message boxes and the wait cursor), so the same passes serve
// the Win32 dialog, the command-line program and the tests.
#ifndef DRAVONIS_ENGINE_H
#define DRAVONIS_ENGINE_H

#include <stdint.h>

// The image path of the current command: at most 255 characters and a NUL.
// Filled from the host's path field by each pass (and by the dialog's Browse).
enum { IMAGE_PATH_SIZE = 256 };
extern char ImagePath[IMAGE_PATH_SIZE];

// ---- Image file layer (POSIX on Linux, Win32 on Windows) -------------------

#ifdef _WIN32
typedef void *ImageHandle;               // a Win32 HANDLE
#else
typedef intptr_t ImageHandle;            // a file descriptor
#endif
extern const ImageHandle INVALID_IMAGE_HANDLE;

// Opens an existing file for reading and writing, exclusively: while it is
// open no other Dravonis process can open it. A file without write
// permission is refused (even for root). INVALID_IMAGE_HANDLE on failure.
ImageHandle OpenImageFile(const char *path);
// Absolute position; 0 on success, -1 on failure.
int SeekImageFile(ImageHandle file, int64_t offset);
// Reads up to count bytes, retrying short reads; returns the bytes read
// (fewer than count only at the end of the file), or -1 on a read error.
int ReadImageFile(ImageHandle file, void *buffer, int count);
// Writes count bytes, retrying short writes; returns the bytes written, or -1.
int WriteImageFile(ImageHandle file, const void *buffer, int count);
// Length of the file in bytes, or -1.
int64_t ImageFileSize(ImageHandle file);
void CloseImageFile(ImageHandle file);

// Byte offset of a sector address in the image: (address - 150) * 2352,
// 0 below 150. 64-bit, so images of 2 GiB and more are served.
int64_t SectorFileOffset(int64_t address);

// 1 when the file begins with the sync pattern and mode byte 2, else 0;
// leaves the file position at 0 either way.
int IsRawMode2Image(ImageHandle file);

// ---- Passes ----------------------------------------------------------------

enum { SCAN_FIRST_ADDRESS = 172 };

// Message box icon kinds the passes use.
enum MessageKind {
    MESSAGE_PLAIN,   // MB_OK, no icon
    MESSAGE_STOP,    // MB_ICONHAND
    MESSAGE_INFO     // MB_ICONASTERISK
};

// Texts of the passes, exactly as users see them.
extern const char TEXT_ERROR_OPENING[];      // "Error opening file."
extern const char TEXT_NOT_RAW_MODE2[];      // "This isn't a RAW Mode 2 image format, I can't go on."
extern const char TEXT_ERROR_READING[];      // "Error reading file."
extern const char TEXT_SCAN_COMPLETED[];     // "Scanning completed."
extern const char TEXT_NEEDS_REGENERATION[]; // "EDC/ECC needs to be regenerated"
extern const char TEXT_REGENERATED[];        // "EDC/ECC succesfully regenerated"
extern const char TEXT_REGENERATION_FAILED[];// "EDC/ECC regeneration failed"
extern const char CAPTION_ERROR[];           // "Error"
extern const char CAPTION_APP[];             // "Dravonis"

// Bits of what differs between a stored sector and its rebuilt copy.
enum SectorDamage {
    DAMAGE_SYNC = 1,      // bytes 0..11
    DAMAGE_ADDRESS = 2,   // bytes 12..14
    DAMAGE_EDC = 4,       // bytes 2072..2075
    DAMAGE_ECC_P = 8,     // bytes 2076..2247
    DAMAGE_ECC_Q = 16     // bytes 2248..2351
};

// What the passes need from the program that runs them. The dialog implements
// it over its controls; the command-line program and the tests over their own
// records. Rows are indexed from 0 in the order they were added.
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

    // A modal message box; returns once the user has dismissed it.
    virtual void ShowMessage(const char *text, const char *caption, MessageKind kind) = 0;
    // Wait cursor on while a pass walks the file, off at its end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    // Optional, for hosts that want more than the dialog shows.
    // Called just before AddSectorListItem with the SectorDamage bits.
    virtual void OnSectorListed(uint32_t /*address*/, unsigned /*damage*/) {}
    // Called now and then during a scan: sectors examined so far, and the
    // number of whole sectors the walk will examine at most.
    virtual void OnScanProgress(uint64_t /*examined*/, uint64_t /*total*/) {}
    // The scan stops before the first sector at or past this address
    // (a cue sheet's data track may share its file with audio tracks).
    virtual uint64_t ScanEndAddress() { return UINT64_MAX; }
};

// The Scan command: lists every Form 1 sector from address 172 whose sync,
// header address, EDC or ECC differ from its rebuilt copy.
void ScanImage(EngineHost &host);

// The Regenerate command: rewrites each ticked row's sector in place.
void RegenerateSectors(EngineHost &host);

// SectorDamage bits of a stored sector against its rebuilt copy (0 = equal).
unsigned CompareRebuiltSector(const uint8_t *stored, const uint8_t *rebuilt);

#endif
