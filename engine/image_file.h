// The image file layer: the only place the engine meets the operating
// system (POSIX on Linux, image_file_posix.cpp; Win32 on Windows,
// image_file_win32.cpp). Regular files only, opened once and locked, read
// and written whole, with the reasons of every failure as values.
#ifndef DRAVONIS_ENGINE_IMAGE_FILE_H
#define DRAVONIS_ENGINE_IMAGE_FILE_H

#include <stdint.h>

#ifdef _WIN32
typedef void *ImageHandle;               // a Win32 HANDLE
#else
typedef intptr_t ImageHandle;            // a file descriptor
#endif
extern const ImageHandle INVALID_IMAGE_HANDLE;

// How a file is opened. Only regular files open, never a folder, a device
// or a pipe (which would block or never end).
enum FileAccess {
    // Reading and writing, exclusively: while it is open no other Dravonis
    // process can open the file at all. A file without write permission is
    // refused (even for root).
    FILE_READ_WRITE,
    // Reading only, shared with other readers; refused while another
    // Dravonis holds the file for writing, and holds off writers meanwhile.
    FILE_READ_SHARED
};

// Why an open or a create failed.
enum OpenFailure {
    OPEN_OK = 0,
    OPEN_MISSING,        // no such file (or a folder of the path is missing)
    OPEN_FOLDER,         // the path names a folder
    OPEN_NOT_FILE,       // a device, a pipe or a socket
    OPEN_DENIED,         // no permission
    OPEN_READ_ONLY,      // a read-only file or medium, opened for writing
    OPEN_IN_USE,         // held by another Dravonis (or, on Windows, another program)
    OPEN_EXISTS,         // CreateNewFile: a file of that name exists
    OPEN_PATH_TOO_LONG,  // longer than the platform or the dialog's path buffer takes
    OPEN_OTHER_ERROR
};

// Opens an existing file. INVALID_IMAGE_HANDLE on failure, with the reason
// in *failure (when failure is not null).
ImageHandle OpenExistingFile(const char *path, FileAccess access, OpenFailure *failure);
// Creates a new file for writing, never over an existing one, with
// permission bits no wider than those of model (an open file) or, when
// model is INVALID_IMAGE_HANDLE, the usual ones for new files.
ImageHandle CreateNewFile(const char *path, ImageHandle model, OpenFailure *failure);
// Closes and deletes a file made by CreateNewFile whose writing failed.
void DiscardNewFile(ImageHandle file, const char *path);
// How giving a new file its final name ended.
enum RenameResult {
    RENAMED = 0,
    RENAME_EXISTS,      // something is at the final name
    RENAME_FAILED,      // the file keeps its first name
    RENAMED_TWICE       // it has its final name, but its first name could not be removed
};
// Gives the closed file at from (a temporary name beside it) the name to,
// never over anything there.
RenameResult RenameNewFile(const char *from, const char *to);
// Absolute position; 0 on success, -1 on failure.
int SeekImageFile(ImageHandle file, int64_t offset);
// Reads up to count bytes, retrying short reads; returns the bytes read
// (fewer than count only at the end of the file), or -1 on a read error.
int ReadImageFile(ImageHandle file, void *buffer, int count);
// Reads up to count bytes from offset on, as SeekImageFile and
// ReadImageFile would, but from the offset given, not the file position, so
// several threads may read one open file at once (pread, an OVERLAPPED
// ReadFile). The position afterwards is the platform's: pread leaves it,
// ReadFile moves it past what it read. A sequential read seeks first.
int ReadImageFileAt(ImageHandle file, int64_t offset, void *buffer, int count);
// Writes count bytes, retrying short writes; returns the bytes written, or -1.
int WriteImageFile(ImageHandle file, const void *buffer, int count);
// Length of the file in bytes, or -1.
int64_t ImageFileSize(ImageHandle file);
// Flushes what was written to the disk (fsync, FlushFileBuffers); 0 or -1.
int SyncImageFile(ImageHandle file);
// Closes the file and releases its lock; 0, or -1 when the close reported
// an error (a write that did not reach the disk).
int CloseImageFile(ImageHandle file);

// Which file an open file or a path is, whatever name reached it: its
// device and inode (on Windows the volume serial number and file index).
// Two names of one file, or a link, give the same identity.
struct FileIdentity {
    uint64_t volume;
    uint64_t file;
};
inline bool operator==(const FileIdentity &a, const FileIdentity &b)
{
    return a.volume == b.volume && a.file == b.file;
}
// 0, or -1 when it cannot be told (for a path: no such file).
int ImageFileIdentity(ImageHandle file, FileIdentity *identity);
int PathFileIdentity(const char *path, FileIdentity *identity);
// Flushes the folder that holds path to the disk, so that the name of a
// file just created survives a power cut (fsync of the folder on POSIX;
// NTFS journals its names itself). 0 or -1.
int SyncFolderOf(const char *path);

// Byte offset of a sector address in the image: (address - 150) * 2352,
// 0 below 150. 64-bit, so images of 2 GiB and more are served.
int64_t SectorFileOffset(int64_t address);

// 1 when the file holds raw sectors of 2448 bytes (2352 and 96 bytes of
// subchannel, as .mdf files and the "2448" images of dumping tools do): it
// begins with the sync pattern and most of the next 15 ones lie every 2448
// bytes, not every 2352 (or, with few after the first either way, its size
// is a multiple of 2448 and not of 2352). Such a file is never to be read,
// let alone written, as 2352-byte sectors. Reads at offsets only
// (ReadImageFileAt).
int HasSubchannelSectors(ImageHandle file);

// The format probe: the file begins with the sync pattern and mode byte 2,
// in sectors of 2352 bytes (HasSubchannelSectors is not).
enum ProbeResult { PROBE_RAW_MODE2, PROBE_NOT_RAW_MODE2, PROBE_READ_ERROR };
// Leaves the file position at 0 whatever the result.
ProbeResult ProbeImageFile(ImageHandle file);
// 1 when ProbeImageFile says PROBE_RAW_MODE2, else 0.
int IsRawMode2Image(ImageHandle file);

#endif
