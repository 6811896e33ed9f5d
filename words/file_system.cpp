// The file system's names, paths, problems and what extract kept.
#include "words/words.h"

#include <cstdio>

// Words what the disc's file system and the target folder can have against a name, a path, a
// stretch of data or a whole directory. Each function maps one result to one phrase and gives an
// empty string where there is no problem, which NoFileSystemText relies on. The phrases are mostly
// fragments without a full stop, because callers put a name before them or more text after.
std::string NameProblemText(NameProblem why)
{
    switch (why) {
    case NameProblem::NONE: break;
    case NameProblem::DOT: return "its name is empty, \".\" or \"..\"";
    case NameProblem::SEPARATOR: return "its name holds a path separator ('/', '\\' or ':')";
    case NameProblem::CONTROL: return "its name holds a control character";
    case NameProblem::RESERVED: return "its name is one the system keeps for a device";
    case NameProblem::TWICE: return "another entry of the disc has the same name";
    }
    return "";
}

// The order of the tests matters. The image being read, or a file with several hard links, may
// also be of kind FILE, and that case would suggest --force; both are therefore answered before
// the kind is looked at.
std::string TargetConflictText(const TargetConflict &conflict)
{
    if (conflict.image)
        return "it is the image being read";
    if (conflict.linked)
        return "a file of more than one name is there (a hard link: its other names are never written through)";
    switch (conflict.found) {
    case TargetKind::MISSING: break;
    case TargetKind::FILE: return "a file exists there (--force overwrites files)";
    case TargetKind::FOLDER: return "a folder exists there";
    case TargetKind::LINK: return "a symbolic link is there (never followed, nor overwritten)";
    case TargetKind::OTHER: return "something that is no file is there (a device, pipe or socket)";
    }
    return "";
}

// Looks at closing before naming, so a failed close is told whatever became of the name. An empty
// string means that the file was closed and has its name, which ItemNotWrittenText takes as
// written.
std::string NotKeptText(const ExtractedItem &done)
{
    if (!done.closed)
        return "closing it failed (what was written may not be on the disk)";
    // Both values mean that the name was taken by the time the file was to get it, whether by a
    // file or by something else.
    if (done.placed == OPEN_EXISTS || done.placed == OPEN_NOT_FILE)
        return "something was put in its place meanwhile";
    if (done.placed != OPEN_OK)
        return "it could not be given its name";
    return "";
}

std::string DataTroubleText(const DataTrouble &t)
{
    // endByte is one past the end and the text shows the last byte itself: 2048 up to 4096 prints
    // as "bytes 2048-4095". The range must hold at least one byte.
    const std::string bytes = "bytes " + std::to_string(t.firstByte) + "-" + std::to_string(t.endByte - 1);
    // The last address is counted the same way: three sectors from 100 are "sectors 100-102", and
    // a single one is named alone.
    const std::string sectors =
        t.sectors == 1 ? "sector " + std::to_string(t.firstAddress)
                       : "sectors " + std::to_string(t.firstAddress) + "-" + std::to_string(t.firstAddress + t.sectors - 1);
    switch (t.kind) {
    case TroubleKind::UNRESTORABLE:
        return bytes + " (" + sectors + ") could not be restored from their parity; written as they stand";
    // No sectors are named here, as these bytes have no place in the image.
    case TroubleKind::PAST_IMAGE: return bytes + " lie past the end of the image; not written";
    case TroubleKind::FORM2:
        return bytes + " (" + sectors + ") are Form 2 sectors: the first 2048 bytes of each written";
    case TroubleKind::FORM2_DAMAGED:
        return bytes + " (" + sectors + ") are damaged Form 2 sectors, which have no parity to restore them from; written as they stand";
    }
    return "";
}

std::string UnknownPathText(const std::string &path)
{
    return PrintableName(path) + ": no such file or directory on the disc";
}

std::string NotAFileText(const std::string &path)
{
    return PrintableName(path) + " is a directory, not a file";
}

std::string AmbiguousPathText(const std::string &path)
{
    return PrintableName(path) +
           " names more than one record of the disc's file system alike: give its version (;1) or its name as "
           "recorded";
}

// Turns a block of the volume into the sector address that users see. The sum is made in 64 bits,
// because a damaged disc can give a block number near the top of 32 bits, where adding the offset
// would wrap round to a small address.
std::string IsoProblemText(IsoProblem why, uint32_t block)
{
    const std::string sector = "sector " + std::to_string(uint64_t{block} + ISO_FIRST_ADDRESS);
    switch (why) {
    // A disc without a volume has no place to point at, so it stays empty and NoFileSystemText
    // then says only that no file system was found.
    case IsoProblem::NONE:
    case IsoProblem::NO_VOLUME: break;
    case IsoProblem::NO_TERMINATOR: return "the volume descriptors end without a terminator (at " + sector + ")";
    case IsoProblem::DAMAGED_DESCRIPTOR: return "the primary volume descriptor (" + sector + ") is damaged";
    case IsoProblem::DAMAGED_ROOT: return "the root directory's record in " + sector + " is damaged";
    case IsoProblem::UNREADABLE_BLOCK: return sector + " cannot be read as data";
    case IsoProblem::PAST_END: return "the directory at " + sector + " lies past the end of the image";
    case IsoProblem::INTO_DESCRIPTORS: return "the directory at " + sector + " overlaps the volume descriptors";
    case IsoProblem::LOOP: return "the directory at " + sector + " loops back to, or overlaps, another directory";
    case IsoProblem::TOO_DEEP:
        return "directories are nested deeper than " + std::to_string(ISO_MAX_DEPTH) + " levels (at " + sector + ")";
    case IsoProblem::ZERO_LENGTH_NAME: return "a record in " + sector + " has a name of no bytes";
    case IsoProblem::DAMAGED_RECORD: return "a record in " + sector + " is damaged";
    case IsoProblem::DAMAGED_DOTS: return "the \".\" or \"..\" record in " + sector + " is missing or wrong";
    case IsoProblem::UNFINISHED_FILE: return "a file in several extents lacks its last one (directory at " + sector + ")";
    case IsoProblem::UNREADABLE_NAME: return "a Joliet name in " + sector + " is no UCS-2 text";
    case IsoProblem::TOO_MANY_EXTENTS: return "more extents overlap than the image has sectors";
    }
    return "";
}

// The reason is joined by a colon only when there is one, so the plain sentence never ends in a
// stray ": ".
std::string NoFileSystemText(const IsoMap &map)
{
    const std::string why = IsoProblemText(map.Why(), map.ProblemBlock());
    std::string text = IsoNoFileSystemText;
    if (!why.empty())
        text.append(": ").append(why);
    return text;
}

// Tells where the tree breaks off and why; the ending follows the use, as the same gap means
// entries not listed or files not written.
std::string UnreadableDirectoryText(const IsoMap &map, const IsoUnreadableDirectory &directory, TreeUse use)
{
    return "[unreadable directory " + PrintableName(map.PathOf(directory.entry)) +
           "]: " + IsoProblemText(directory.why, directory.block) + "; nothing below it " +
           (use == TreeUse::LISTED ? "is listed" : "is written");
}
