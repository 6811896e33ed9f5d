// What a repair or a restore says of what it wrote and left.
#include "words/words.h"

#include "engine/dialog_texts.h"  // the texts the command line shares with the dialog

#include <cstdio>

const char TEXT_SCAN_INTERRUPTED_NOTHING_WRITTEN[] = "interrupted during the scan; nothing was written";
const char TEXT_BACKUP_INTERRUPTED[] =
    "interrupted while writing the backup; the backup was deleted and nothing was written";
const char TEXT_OLD_FORMAT_BACKUP[] = "This backup is of the first format, without checksums: neither it nor the "
                                      "image could be checked; restored as it stands.";
const char TEXT_BACKUP_GIVEN_FIRST[] = "the first argument is a backup; the image comes first";
const char TEXT_RESTORE_ACROSS_FILES[] =
    "its data tracks lie in more than one image file: restore onto the track's own file. Nothing was restored.";

std::string MissingSectorsText(uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " sector is missing: nothing in it to restore from"
                                               : " sectors are missing: nothing in them to restore from");
}

std::string NoHeaderSectorsText(uint64_t count)
{
    return Sectors(count) + (count == 1 ? " lies" : " lie") +
           " past 99:59:74 (449999), the last address a sector header can hold: listed, but never regenerated "
           "(a header's minutes are two BCD digits)";
}

std::string UnrestorableForm2Text(uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " Form 2 sector was left: it has no parity to restore it from"
                                               : " Form 2 sectors were left: they have no parity to restore them from");
}

std::string RepairFailuresText(uint64_t failed, bool corrections)
{
    // Corrections among them: the dialog's words would misname them.
    if (corrections)
        return Sectors(failed) + " could not be rewritten (corrected or regenerated).";
    char text[64];
    FormatRegenerationFailures(text, sizeof text, static_cast<int>(failed));
    return text;
}
