// The words users read for what the disc library and the engine's file
// layer report as values: the reason a file could not be opened, created or
// read, why a backup or a restore did not finish. The command line prints
// them; any other front end over the same libraries can say the same.
#ifndef DRAVONIS_WORDS_H
#define DRAVONIS_WORDS_H

#include "disc/disc.h"
#include "disc/workflows.h"

#include <cstdint>
#include <string>
#include <vector>

// "Error opening file: no such file." and the like; where the file may be
// read but access is for writing, the text says the command needs it.
std::string OpenFailureText(OpenFailure failure, FileAccess access);

// "Error creating file: ..." for a file that CreateNewFile refused.
std::string CreateFailureText(OpenFailure failure);

// "Error reading file at sector N."
std::string ReadErrorText(uint64_t address);

// "1 image", "2 images": a count and the word for one or for many.
std::string Counted(uint64_t count, const char *one, const char *many);
// "1 sector", "2 sectors": a count of sectors as a phrase.
std::string Sectors(uint64_t count);

// "mm:ss:ff" of a sector address (minutes keep counting past 99).
std::string FormatMsf(uint32_t address);

// What opening a disc noted, without the file's path: "track 02: its
// sectors carry addresses from 24:41:02 on; examined with that base".
std::string DiscNoteText(const DiscNote &note);
// Why a disc could not be opened (access as it was opened), without the
// path of the file concerned (opening.path).
std::string DiscRefusalText(const DiscOpening &opening, FileAccess access);
// "a 2048-byte-sector ISO image: it holds no error codes to check", ..., or
// for a file none of the kinds known the dialog's own text.
std::string ForeignImageText(ForeignImage kind);
// Why a written file may not hold what was written ("" for OK).
std::string FinishText(FinishResult result);

// "The backup file already exists; it is never overwritten.", "Sector 181
// no longer holds what the repair wrote ...", and the rest: what a failure
// of WriteBackup (writing true) or RestoreBackup says.
std::string BackupFailureText(const BackupFailure &failure, bool writing);

// How messages name a track: "" for the only track of a bare image, else
// "track 02: " (a bare image's data tracks numbered in file order).
std::string TrackPrefix(const Disc &disc, const DiscTrack &track);

// Why a repair wrote nothing: "sector 2=200 is not listed by the scan;
// nothing was written", an address of several tracks named without its
// track, a track whose headers contradict its layout, a backup across two
// files (plan as PlanBackup made it).
std::string UnlistedSectorText(const NamedSector &named);
std::string AmbiguousSectorText(uint32_t address, const std::vector<int> &tracks);
std::string UnsoundBaseText(const Disc &disc, const DiscTrack &track);
// An option of one value a track (--first-address, --from) given twice for
// track (0: the track of "N" alone), as AddTrackAddress refuses it.
std::string RepeatedTrackAddressText(const char *option, int track);
// The sectors of a repair left unwritten (WRITE_NO_HEADER) because their
// address lies past the last one a header can hold.
std::string NoHeaderSectorsText(uint64_t count);
std::string BackupAcrossFilesText(const Disc &disc, const BackupPlan &plan);
extern const char TEXT_SCAN_INTERRUPTED_NOTHING_WRITTEN[];  // "interrupted during the scan; nothing was written"
extern const char TEXT_BACKUP_INTERRUPTED[];  // "interrupted while writing the backup; the backup was deleted ..."
// "1 sector is missing: nothing in it to restore from", "N sectors are ...".
std::string MissingSectorsText(uint64_t count);
// "1 Form 2 sector was left: it has no parity to restore it from", "N Form
// 2 sectors were left: they have ...".
std::string UnrestorableForm2Text(uint64_t count);
// "2 sectors could not be regenerated." (the dialog's words), or with
// corrections among the writes "2 sectors could not be rewritten
// (corrected or regenerated).".
std::string RepairFailuresText(uint64_t failed, bool corrections);
// A backup of the first format, restored without checks.
extern const char TEXT_OLD_FORMAT_BACKUP[];
// restore BACKUP IMAGE: the two arguments swapped.
extern const char TEXT_BACKUP_GIVEN_FIRST[];
// A restore onto a disc of several image files.
extern const char TEXT_RESTORE_ACROSS_FILES[];

// ---- Files in and out -------------------------------------------------------

// A name from the image made safe to print: each control character (and
// DEL) as \xNN, so that a hostile name cannot drive the terminal.
std::string PrintableName(const std::string &name);

// Why a name of the disc was refused: "its name is \".\" or \"..\"", ...
std::string NameProblemText(NameProblem why);

// What is in a target's way: "a file exists there", "a symbolic link is
// there (never followed)", ...
std::string TargetConflictText(const TargetConflict &conflict);

// Why a file whose bytes were all written was not kept (it was deleted),
// said after "not written: ": its close failed, or it could not be given
// its name; "" when it was kept.
std::string NotKeptText(const ExtractedItem &done);

// What became of a run of a file's bytes: "bytes 2048-4095 (sector 200)
// could not be restored from their parity; written as they stand", ...
// (byte ranges with both ends included).
std::string DataTroubleText(const DataTrouble &trouble);

// "/X.BIN: no such file or directory on the disc" (the name made printable).
std::string UnknownPathText(const std::string &path);
// "/DATA is a directory, not a file" (the name made printable).
std::string NotAFileText(const std::string &path);
// "/README.TXT names more than one record of the disc's file system
// alike: ..." (the name made printable).
std::string AmbiguousPathText(const std::string &path);

// "no file system found", with why the walk of a volume it began stopped:
// "no file system found: the directory at sector 180 loops back to ...".
std::string NoFileSystemText(const IsoMap &map);
// Why a walk stopped at block (sector block + 150): "sector 180 cannot be
// read as data", "a record in sector 180 has a name of no bytes", ...
std::string IsoProblemText(IsoProblem why, uint32_t block);
// A directory that could not be read, as files and extract name it:
// "[unreadable directory /copy]: sector 180 cannot be read as data;
// nothing below it is listed" (what: "listed", "written").
std::string UnreadableDirectoryText(const IsoMap &map, const IsoUnreadableDirectory &directory, const char *what);

// ---- Replacing a file ---------------------------------------------------------

// The new bytes named as the image itself.
extern const char TEXT_REPLACE_WITH_IMAGE[];  // "this is the image itself, not bytes to put in it. Nothing was written."
// Why a replace of path (as the user gave it) by input's bytes wrote
// nothing: "FILE is N bytes; PATH has room for M: moving it would mean
// rebuilding the file system.", ...; "" for none, or a stop.
std::string ReplaceRefusalText(const ReplaceResult &result, const std::string &path, const std::string &input);
// How writes that began did not complete: "interrupted: 3 sectors
// rewritten, 2 not written; restore puts the image back from B", ...
// (printed: the account of each sector reached its reader); "" when they
// completed.
std::string ReplaceEndText(const ReplaceResult &result, const std::string &backup, bool printed);
// "/DATA/X.BIN replaced: 100 bytes (was 90); 41 sectors rewritten (3 data,
// 37 zeroed, 1 directory)".
std::string ReplacedText(const ReplaceResult &result);

// ---- Extract, iso, files and scan ------------------------------------------------

extern const char TEXT_NOTHING_WRITTEN[];     // "nothing written"
extern const char TEXT_NOT_A_FOLDER[];        // "not a folder; nothing written"
extern const char TEXT_WRITING_FAILED[];      // "writing it failed (is the disk full?)"
extern const char TEXT_INTERRUPTED[];         // "interrupted"
extern const char TEXT_NO_FILE_LISTED[];      // "interrupted; no file was listed"
extern const char TEXT_NO_IMAGE_IN_FOLDER[];  // "no .cue or .bin file in this folder"
extern const char TEXT_NO_DISC_PATH[];        // "no path of the disc"
extern const char TEXT_NO_SUCH_FORM[];        // "no such form"
extern const char TEXT_NO_BUFFER[];           // "no buffer"
extern const char TEXT_NO_FILE_TO_WRITE[];    // "no file to write"

// A path and what is said of it ("path: text"), for a front end to print.
struct WordedNote {
    std::string path, text;
};

// "interrupted: " before an account of what was done, when it was.
std::string InterruptedText(const std::string &account, bool interrupted);
// "/A:B: skipped: its name holds a path separator ..." (what: "skipped", "not listed").
std::string SkippedNameText(const RefusedName &refused, const char *what);
// How a file's reading ended, for the file shown: "/X.BIN: not written:
// Error reading file at sector N." (toFile), "/X.BIN: interrupted", ...;
// "" when it was read whole.
std::string DataEndText(const std::string &shown, const DataResult &data, bool toFile);
// "/X.BIN: bytes 0-2047 (sector 200) could not be restored ...".
std::string ItemTroubleText(const std::string &shown, const DataTrouble &trouble);
// Why an item of an extraction is not there: its target could not be made,
// its reading failed or was stopped, it was not kept; "" when it was written.
std::string ItemNotWrittenText(const std::string &shown, const ExtractedItem &done);
// Every line of one item's account: its troubles, why it was not written,
// or that its date could not be set.
std::vector<std::string> ExtractedItemTexts(const std::string &shown, const ExtractedItem &done);
// "3 files and 1 directory written, 2 sectors corrected from their parity",
// after "interrupted: " when it was.
std::string ExtractedText(const ExtractResult &result);
// Why one file was not read out of the disc image (path as the user gave
// it, out the file it was to go to, size the buffer's).
WordedNote FileRefusalNote(const FileExtraction &file, const std::string &image, const std::string &path,
                           const std::string &out, size_t size);

// Why the ISO image was not written: "it is a folder; nothing written", ...
std::string IsoRefusalText(const IsoImage &image);
// A trouble of the ISO image's data, with the files its sectors hold.
std::string IsoTroubleText(const DataTrouble &trouble, const std::set<std::string> &paths);
// How its reading ended short ("" when whole).
std::string IsoEndText(const DataResult &data);
// Why the whole image did not get its name.
std::string IsoUnplacedText(PlaceResult placed);
// "300 sectors written, 2 sectors corrected from their parity".
std::string IsoWrittenText(const DataResult &data);

// A file's health as files lists it: "clean", or "codes 1, correctable 2"
// with the kinds of damage met.
std::string FileHealthText(const FileHealth &health);

// "2978 sectors examined, 12 listed".
std::string ExaminedText(uint64_t examined, uint64_t listed);
// "track 02: a.bin, from 00:02:00: 300 sectors examined, 0 listed".
std::string TrackScanText(const Disc &disc, size_t track, const ScanResult &result);
// A scan of many images, added up.
struct ImagesScanned {
    uint64_t given = 0, scanned = 0, failed = 0;
    uint64_t examined = 0, listed = 0;
};
// "total: 3 images, 900 sectors examined, 2 listed, 1 image with errors".
std::string ScanTotalText(const ImagesScanned &images);
// The option that examines the damaged sectors below a track's first
// examined address: "--from 150", "--from 1=150" on a cue sheet.
std::string FromHintText(const Disc &disc);
// How a scan that did not complete ended: "interrupted", the read error, ...
std::string ScanEndText(const DiscScan &scan);
// What a front end's count of scan threads must be, 0 for every core.
std::string JobsRangeText();

#endif
