// Windows side of out_files.h: every name through the wide calls in the
// \\?\ form, every level below the folder checked not to be a reparse
// point (a symbolic link or a junction), and files opened with
// FILE_FLAG_OPEN_REPARSE_POINT so that one put there meanwhile is opened
// itself, then refused, never followed.
#include "disc/out_files.h"
#include "disc/cue_files.h"
#include "engine/wide_path.h"

#include <windows.h>

#include <cctype>

namespace {

// Must be called right after the call that failed: another Windows call in between may replace the
// last error.
OpenFailure FailureOfLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return OPEN_MISSING;
    case ERROR_ACCESS_DENIED: return OPEN_DENIED;
    case ERROR_WRITE_PROTECT: return OPEN_READ_ONLY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return OPEN_EXISTS;
    case ERROR_SHARING_VIOLATION: return OPEN_IN_USE;
    case ERROR_FILENAME_EXCED_RANGE: return OPEN_PATH_TOO_LONG;
    default: return OPEN_OTHER_ERROR;
    }
}

void Report(OpenFailure *failure, OpenFailure what)
{
    if (failure)
        *failure = what;
}

// levels chooses how deep the path goes. For parts {a, b}, 2 gives the target itself, 1 the folder
// that holds it, and 0 the folder alone.
std::string PathOf(const std::string &folder, const std::vector<std::string> &parts, size_t levels)
{
    std::string path = folder;
    for (size_t i = 0; i < levels; ++i)
        path = JoinPath(path, parts[i]);
    return path;
}

TargetKind KindOfAttributes(DWORD attributes)
{
    // This test has to come first: INVALID_FILE_ATTRIBUTES has every bit set and would otherwise
    // pass for a reparse point.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TargetKind::MISSING;
    // Before the directory test, because a junction or a link to a folder carries both attributes
    // and would count as a FOLDER.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return TargetKind::LINK;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TargetKind::FOLDER : TargetKind::FILE;
}

// Every level of folder/parts[0..levels) a folder, none a reparse point.
bool LevelsAreFolders(const std::string &folder, const std::vector<std::string> &parts, size_t levels)
{
    // Starts at 1, so the folder itself is not checked. For levels 2 it looks at folder\a, then
    // folder\a\b; for levels 0 it is true without a look.
    for (size_t i = 1; i <= levels; ++i)
        if (KindOfAttributes(GetFileAttributesW(LongPathOf(PathOf(folder, parts, i)).c_str())) != TargetKind::FOLDER)
            return false;
    return true;
}

// Moves the start from 1970 back to 1601, then counts in ticks: 0 seconds gives
// 116444736000000000, and each further second adds 10000000. FILETIME wants the 64 bits as two
// halves.
FILETIME FileTimeOf(int64_t seconds)
{
    // 100-nanosecond steps from 1601-01-01.
    const uint64_t ticks = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(ticks);
    t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return t;
}

// The identity and names of the file at path (itself, never what a
// reparse point leads to); false when it cannot be opened or is no disk file.
bool FileInfoOf(const std::wstring &path, TargetFound &found)
{
    // Access 0 asks for no reading or writing, just enough to query the file, and full sharing
    // lets it open beside most other users of it. FILE_FLAG_BACKUP_SEMANTICS is what allows a
    // folder to be opened.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    // The type is asked first, so that a device never gets as far as the identity query.
    const bool known = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known)
        return false;
    // found is changed only from here on; after a false return it is as the caller left it.
    found.links = info.nNumberOfLinks;
    found.identified = true;
    // The file index comes in two halves: high 1 and low 5 make 4294967301. With the volume's
    // serial number it tells whether two paths lead to one file.
    found.identity = {info.dwVolumeSerialNumber, static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    return true;
}

} // namespace

TargetFound InspectTarget(const std::string &folder, const std::vector<std::string> &parts)
{
    TargetFound found;
    found.kind = KindOfAttributes(GetFileAttributesW(LongPathOf(folder).c_str()));
    // Goes one level deeper as long as the last one was a FOLDER, so a link or a missing level
    // ends the walk with its own kind. Links and identity are filled in for a FILE alone.
    for (size_t i = 1; i <= parts.size() && found.kind == TargetKind::FOLDER; ++i)
        found.kind = KindOfAttributes(GetFileAttributesW(LongPathOf(PathOf(folder, parts, i)).c_str()));
    // The full path is opened here, so a file met above the last level becomes OTHER as well: for
    // {a, b} with a being a file, folder\a\b does not open.
    if (found.kind == TargetKind::FILE && !FileInfoOf(LongPathOf(PathOf(folder, parts, parts.size())), found))
        found.kind = TargetKind::OTHER;  // a device, or nothing that opens as a file
    return found;
}

OpenFailure MakeFolder(const std::string &folder)
{
    if (CreateDirectoryW(LongPathOf(folder).c_str(), NULL))
        return OPEN_OK;
    // The error is read before GetFileAttributesW, which could replace it.
    const OpenFailure why = FailureOfLastError();
    // A link to a folder has the directory attribute too, so the user's own link is accepted;
    // MakeFolderIn goes by KindOfAttributes and refuses one.
    if (why == OPEN_EXISTS)
        return (GetFileAttributesW(LongPathOf(folder).c_str()) & FILE_ATTRIBUTE_DIRECTORY) ? OPEN_OK : OPEN_NOT_FILE;
    return why;
}

OpenFailure MakeFolderIn(const std::string &folder, const std::vector<std::string> &parts)
{
    // Settled first, as parts.size() - 1 would wrap around for no parts.
    if (parts.empty())
        return MakeFolder(folder);
    // LevelsAreFolders does not tell why it failed, so a missing level is answered the same way as
    // a link or a file in its place. Nothing above the last level is created.
    if (!LevelsAreFolders(folder, parts, parts.size() - 1))
        return OPEN_NOT_FILE;
    const std::wstring path = LongPathOf(PathOf(folder, parts, parts.size()));
    if (CreateDirectoryW(path.c_str(), NULL))
        return OPEN_OK;
    const OpenFailure why = FailureOfLastError();
    if (why == OPEN_EXISTS)
        return KindOfAttributes(GetFileAttributesW(path.c_str())) == TargetKind::FOLDER ? OPEN_OK : OPEN_NOT_FILE;
    return why;
}

ImageHandle CreateOutFile(const std::string &folder, const std::vector<std::string> &parts, OpenFailure *failure)
{
    // The levels are checked before the file is made, so that no file is created through a reparse
    // point found above it.
    if (parts.empty() || !LevelsAreFolders(folder, parts, parts.size() - 1)) {
        Report(failure, parts.empty() ? OPEN_MISSING : OPEN_NOT_FILE);
        return INVALID_IMAGE_HANDLE;
    }
    // The file is opened with share mode 0: nobody else can open it for reading or writing, or
    // delete it, until FinishOutFile or DiscardOutFile closes it. FILE_WRITE_ATTRIBUTES is the
    // right that SetFileTime needs.
    const std::wstring path = LongPathOf(PathOf(folder, parts, parts.size()));
    // CREATE_NEW: nothing there is ever opened, not even a reparse point.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, NULL, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        Report(failure, FailureOfLastError());
        return INVALID_IMAGE_HANDLE;
    }
    Report(failure, OPEN_OK);
    return file;
}

bool WriteOutFile(ImageHandle file, const uint8_t *data, size_t size)
{
    while (size > 0) {
        // WriteFile takes a 32-bit count, so a large buffer goes in pieces of at most 1 GiB: 2.5
        // GiB takes two full ones and a half.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        // A success with 0 bytes written is a failure here, as the loop would make no progress.
        if (!WriteFile(static_cast<HANDLE>(file), data, chunk, &written, NULL) || written == 0)
            return false;
        // Moves on by what was written, not by chunk, so a short write is continued where it
        // stopped.
        data += written;
        size -= written;
    }
    return true;
}

bool FinishOutFile(ImageHandle file, int64_t seconds, bool &timeSet)
{
    // Worked out even for NO_FILE_TIME, whose result is then not used.
    const FILETIME t = FileTimeOf(seconds);
    // The NULL leaves the creation time alone; access and modification time both become t. It
    // needs the open handle, so it comes before the close.
    timeSet = seconds == NO_FILE_TIME || SetFileTime(static_cast<HANDLE>(file), NULL, &t, &t) != 0;
    return CloseHandle(static_cast<HANDLE>(file)) != 0;
}

// The file must have gone through FinishOutFile first: its handle shares nothing, and a rename
// fails while it is open.
OpenFailure PlaceOutFile(const std::string &folder, const std::vector<std::string> &parts, const std::string &from,
                         bool overwrite)
{
    if (parts.empty() || !LevelsAreFolders(folder, parts, parts.size() - 1))
        return parts.empty() ? OPEN_MISSING : OPEN_NOT_FILE;
    // from is a bare name in the target's own folder, so the move stays within one folder.
    const std::string in = PathOf(folder, parts, parts.size() - 1);
    const std::wstring to = LongPathOf(PathOf(folder, parts, parts.size()));
    const TargetKind kind = KindOfAttributes(GetFileAttributesW(to.c_str()));
    if (kind != TargetKind::MISSING) {
        if (!overwrite)
            return OPEN_EXISTS;
        // Checked before a byte was written; looked at again, for what may
        // have been put there since.
        TargetFound found;
        // A second hard link is refused because the rename would part this name from the others,
        // which would keep the old contents.
        if (kind != TargetKind::FILE || !FileInfoOf(to, found) || found.links != 1)
            return OPEN_NOT_FILE;
    }
    // Without MOVEFILE_REPLACE_EXISTING the move itself fails when something took the name after
    // the look above, so overwrite false never replaces. MOVEFILE_WRITE_THROUGH holds the return
    // until the move is done on the disk.
    if (MoveFileExW(LongPathOf(JoinPath(in, from)).c_str(), to.c_str(),
                    MOVEFILE_WRITE_THROUGH | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0)))
        return OPEN_OK;
    const OpenFailure why = FailureOfLastError();
    return why == OPEN_EXISTS || why == OPEN_OK ? OPEN_EXISTS : why;
}

void RemoveOutFile(const std::string &folder, const std::vector<std::string> &parts)
{
    // DeleteFileW removes a link itself and fails on a folder; the result is not reported.
    if (!parts.empty() && LevelsAreFolders(folder, parts, parts.size() - 1))
        DeleteFileW(LongPathOf(PathOf(folder, parts, parts.size())).c_str());
}

void DiscardOutFile(ImageHandle file, const std::string &folder, const std::vector<std::string> &parts)
{
    // Closed first, as the handle does not share deletion and DeleteFileW would fail while it is
    // open.
    CloseHandle(static_cast<HANDLE>(file));
    if (!parts.empty() && LevelsAreFolders(folder, parts, parts.size() - 1))
        DeleteFileW(LongPathOf(PathOf(folder, parts, parts.size())).c_str());
}

bool SetFolderTime(const std::string &folder, const std::vector<std::string> &parts, int64_t seconds)
{
    if (seconds == NO_FILE_TIME)
        return true;
    // All levels are checked, the last one too, since the target here is itself a folder; the
    // other functions stop one short.
    if (!LevelsAreFolders(folder, parts, parts.size()))
        return false;
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS. Full sharing keeps other open handles to
    // the folder from getting in the way.
    const HANDLE dir = CreateFileW(LongPathOf(PathOf(folder, parts, parts.size())).c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (dir == INVALID_HANDLE_VALUE)
        return false;
    const FILETIME t = FileTimeOf(seconds);
    const bool set = SetFileTime(dir, NULL, &t, &t) != 0;
    CloseHandle(dir);
    return set;
}

// Two names clash when their keys are equal: "Track.bin" and "TRACK.BIN" both give "TRACK.BIN".
// The key is for comparing, not for naming a file.
std::string SameNameKey(const std::string &name)
{
    // NTFS compares names by its own upper-case table, the system's
    // invariant mapping of the same letters.
    std::wstring wide = WideOfUtf8(name);
    // An empty name is left out because LCMapStringW refuses a length of 0. Upper-casing keeps the
    // number of characters, and for this flag the source and the result may share one buffer.
    if (!wide.empty())
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()), &wide[0],
                     static_cast<int>(wide.size()));
    return Utf8OfWide(wide);
}

bool IsReservedName(const std::string &name)
{
    // The device names hold with any extension and trailing spaces: "nul.txt".
    std::string base = name.substr(0, name.find('.'));
    // "nul .txt" is cut at the dot to "nul " and here to "nul". A name that starts with a dot
    // leaves an empty base, which matches nothing.
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    // The cast to unsigned char matters: std::toupper is undefined for the negative values that
    // the bytes of a UTF-8 name may have as plain char.
    for (char &c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    // The length is tested first, so base[3] exists. "com1.txt" is reserved by this test; "COM0"
    // and "COM10" are not.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}
