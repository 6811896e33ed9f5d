// The names of the areas of an ISO 9660 disc, as the command line prints a
// sector's place ("[system area]") and its JSON gives it.
#include "words/words.h"

const char IsoNoFileSystemText[] = "no file system found";

const char *IsoAreaName(IsoArea area)
{
    switch (area) {
    case IsoArea::NONE: break;
    case IsoArea::SYSTEM_AREA: return "system area";
    case IsoArea::VOLUME_DESCRIPTOR: return "volume descriptor";
    case IsoArea::PATH_TABLE: return "path table";
    case IsoArea::DIRECTORY: return "directory";
    case IsoArea::EXTENDED_ATTRIBUTES: return "extended attributes";
    case IsoArea::FILE: return "file";
    case IsoArea::JOLIET_PATH_TABLE: return "joliet path table";
    case IsoArea::JOLIET_DIRECTORY: return "joliet directory";
    case IsoArea::ROCK_RIDGE: return "rock ridge";
    }
    return "no file";
}
