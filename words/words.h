// The words users read for what the disc library and the engine's file
// layer report as values: the reason a file could not be opened, created or
// read, why a backup or a restore did not finish. The command line prints
// them; any other front end over the same libraries can say the same.
#ifndef DRAVONIS_WORDS_H
#define DRAVONIS_WORDS_H

#include "disc/disc.h"
#include "disc/repair.h"
#include "disc/restore.h"
#include "disc/workflows.h"
#include "disc/disc_files.h"
#include "disc/repair_rules.h"
#include "disc/disc_scan.h"
#include "disc/file_replace.h"
#include "disc/merge.h"
#include "disc/patch.h"
#include "disc/image_diff.h"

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

// A note as both front ends give it: the file it is about, and its text.
struct NoteWords {
    std::string path, text;
};

// ---- Files in and out -------------------------------------------------------

// A name from the image made safe to print: each control character (and
// DEL) as \xNN, so that a hostile name cannot drive the terminal.
std::string PrintableName(const std::string &name);

// Why a name of the disc was refused: "its name is \".\" or \"..\"", ...
std::string NameProblemText(NameProblem why);

// What is in a target's way: "a file exists there", "a symbolic link is
// there (never followed)", ...
std::string TargetConflictText(const TargetConflict &conflict);
// Why a file a command writes may not be written there: "it is a folder",
// "the file already exists (--force overwrites it)", ..., "; nothing written".
std::string TargetRefusalText(const TargetConflict &conflict);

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
// What a command does with the file system's tree: files lists it,
// extract writes it.
enum class TreeUse { LISTED, WRITTEN };
// A directory that could not be read, as files and extract name it:
// "[unreadable directory /copy]: sector 180 cannot be read as data;
// nothing below it is listed" ("is written" for extract).
std::string UnreadableDirectoryText(const IsoMap &map, const IsoUnreadableDirectory &directory, TreeUse use);

// ---- Replacing a file ---------------------------------------------------------

// The new bytes named as the image itself.
// Why a replace of path (as the user gave it) by input's bytes wrote
// nothing: "FILE is N bytes; PATH has room for M: moving it would mean
// rebuilding the file system.", ...; "" for none, or a stop.
std::string ReplaceRefusalText(const ReplaceResult &result, const std::string &path, const std::string &input);
// The refusal as a note on the file it is about: the image as the user
// named it (shown), the new bytes' file (input) or the backup's, its text
// ending in " Nothing was written.", or "interrupted; nothing was written".
NoteWords ReplaceRefusalNote(const ReplaceResult &result, const std::string &shown, const std::string &path,
                             const std::string &input, const std::string &backupPath);
// How writes that began did not complete: "interrupted: 3 sectors
// rewritten, 2 not written; restore puts the image back from B", ...
// (printed: the account of each sector reached its reader); "" when they
// completed.
std::string ReplaceEndText(const ReplaceResult &result, const std::string &backup, bool printed);
// "/DATA/X.BIN replaced: 100 bytes (was 90); 41 sectors rewritten (3 data,
// 37 zeroed, 1 directory)".
std::string ReplacedText(const ReplaceResult &result);

// ---- Repairing and restoring --------------------------------------------------


// "--sector needs a decimal sector address, or TRACK=address, not 'WORD'".
std::string SectorArgumentText(const std::string &word);
// The C API's refusals of its repair and restore arguments.
extern const char TEXT_NO_SUCH_REPAIR_MODE[];     // "no such repair mode"
extern const char TEXT_SECTORS_WITHOUT_LIST[];    // "sectors: a count without its list"
extern const char TEXT_NO_BACKUP_PATH[];          // "no backup path"
// A rewritten sector's outcome in its line: "regenerated", "corrected",
// "left", "failed".
const char *RewriteOutcomeWord(unsigned outcome);
// Why a repair wrote nothing (shown: the image as the user named it), a
// note each in the order the command line prints them; none for a scan
// that did not complete on its own (ScanReadErrorNote says a read error).
std::vector<NoteWords> RepairRefusalNotes(const Disc &disc, const RepairResult &result, const std::string &shown,
                                          const std::string &backupPath);
// The read error that ended a scan (status PASS_READ_ERROR), on its file.
NoteWords ScanReadErrorNote(const Disc &disc, const DiscScan &scan);
// "5 sectors rewritten (2 corrected, 3 regenerated), 1 left as they were,
// 1 failed" (the parenthesis for a mode that corrects); when the writes
// were stopped, after "interrupted: " (or "stopped: " when printed is
// false: the account of each sector did not reach its reader) and with
// ", N not written".
std::string RepairSummaryText(const RepairResult &result, RepairMode mode, bool printed);
// "interrupted: 3 sectors rewritten, 2 not written".
std::string RepairInterruptedText(const RepairResult &result);
// A sector written back: "181 00:02:31 restored".
std::string RestoredSectorLine(uint32_t address);
// "3 sectors restored".
std::string RestoredText(uint64_t count);
// How a restore that did not complete ended: "interrupted; nothing was
// restored", "interrupted: 3 sectors restored, 9 not restored" ("stopped:
// " when printed is false), the account alone when it failed part-way;
// "" when it completed or nothing was restored.
std::string RestoreEndText(const RestoreReport &report, bool complete, bool printed);

// ---- Cue sheets -----------------------------------------------------------------

// "track 02", as messages name a track.
std::string TrackName(int number);
// Why a cue sheet was refused, with its line: "line 4: bad INDEX time
// \"00:61:00\" (mm:ss:ff, ...).", "This is a folder, not a cue sheet.", ...
std::string CueRefusalText(const CueRefusal &refusal);
// A short sentence for each error, without line or detail.
const char *CueErrorText(CueError error);
// Why an audio file's length cannot be read, as it follows `FILE "name" `:
// "is not WAVE, AIFF or FLAC audio, ..." ("" for NONE).
const char *AudioLengthText(AudioLengthProblem why);

// ---- The file system's areas ------------------------------------------------------

// "no file system found": what a caller prints when ReadIsoMap found none
// (NoFileSystemText adds why the walk stopped).
extern const char IsoNoFileSystemText[];
// "no file", "system area", "volume descriptor", "path table", "directory",
// "extended attributes", "file", "joliet path table", "joliet directory",
// "rock ridge".
const char *IsoAreaName(IsoArea area);

// ---- A scan's account ---------------------------------------------------------------

// What the summary says beyond the walk's result.
struct SummaryContext {
    // The one track's first examined address, or 0 for several tracks.
    uint64_t firstAddress = 0;
    // The option that examines the damaged sectors not examined ("--from 150").
    std::string fromHint = "--from";
    // A bare image's sectors after its data track's file system (audio).
    uint64_t afterFileSystem = 0;
};

// The scan's summary for standard error, one line each without a newline:
//   2978 sectors examined, 12 listed (codes: 3, correctable: 8, data: 1)
//   1676 Mode 2 Form 1, 1055 Form 2 (1000 with a correct EDC, ...), ...
//   not examined: 22 sectors before sector 172, 1 of them damaged (--from 150 examines them),
//                 900 sectors after the data track's file system (audio), a partial sector of 100 bytes at the end
// result adds up every track walked; sectorKind is the kind they examine
// (SECTOR_MODE2_FORM1, SECTOR_MODE1, or -1 when tracks of both were
// walked).
std::vector<std::string> SummaryText(const ScanResult &result, int sectorKind, const SummaryContext &context);
// A pass's status as the JSON summary gives it: "completed", "interrupted",
// "read error".
const char *PassStatusName(PassStatus status);
// The progress line: "scanning: 1200 of 2978 sectors (40%)".
std::string ProgressText(uint64_t done, uint64_t total);
extern const char TEXT_OUTPUT_FAILED[];  // "Error writing standard output."

// ---- The command line's words -----------------------------------------------------

// What a command does, as its usage shows it under its synopsis ("" for a
// name that is none).
const char *CommandSummary(const char *command);
// The lines after the synopses: "  dravonis-cli --help | --version\nIMAGE is ...".
std::string UsageNotes(const char *program);

// What is wrong with the words a command was given.
enum class ArgumentProblem {
    NONE,
    MISSING_COMMAND,
    UNKNOWN_COMMAND,      // word
    UNKNOWN_OPTION,       // word: its name
    REPEATED_OPTION,      // word, given twice but not one that repeats
    VALUE_NOT_TAKEN,      // word, a flag given "=value"
    VALUE_MISSING,        // word, without its value or with an empty one
    EXCLUSIVE_OPTIONS,    // word and other, of one group
    MISSING_ARGUMENT,     // word: the name of the first positional word missing ("IMAGE")
    UNEXPECTED_ARGUMENT   // word: the first positional word too many
};
struct ArgumentError {
    ArgumentProblem problem = ArgumentProblem::NONE;
    std::string word{}, other{};
};
// "unknown option '--x'", "--correct and --correct-only exclude each other", ...
std::string ArgumentErrorText(const ArgumentError &error);

// "--first-address needs N or TRACK=N, ... not 'x'".
std::string TrackAddressOptionText(const char *option, const std::string &value);
// "--jobs needs a number of threads from 1 to 64, not 'x'".
std::string JobsOptionText(const std::string &value);
// The sample command's: its options, its failures, what it wrote.
extern const char TEXT_SEED_NEEDS_NUMBER[];
extern const char TEXT_CUE_NEEDS_OTHER_NAME[];
std::string SampleSectorsText(uint64_t least, uint64_t most, bool iso);
extern const char TEXT_SAMPLE_WRITE_FAILED[];  // "Error writing file (is the disk full?); nothing was left behind."
extern const char TEXT_SAMPLE_INTERRUPTED[];   // "interrupted; the partial file was deleted."
// "1000 sectors, 12 damaged sectors a scan lists, 1 damaged sector it
// passes over[, an ISO 9660 file system]".
std::string SampleWrittenText(uint64_t sectors, uint64_t listed, uint64_t passedOver, bool iso);
// A folder of scan --recursive that could not be listed.
extern const char TEXT_FOLDER_UNLISTED[];

// ---- The C API's words -----------------------------------------------------------

// The arguments the C API refuses: a disc path missing, the new bytes of a
// replace (a buffer and a file, or neither), a sector buffer too small
// (size), a sector kind or address that cannot be built, checked or
// corrected.
enum class ApiArgument {
    DISC_PATH,
    REPLACEMENT,
    SECTOR_BUFFER,
    BUILT_SECTOR,
    CHECKED_SECTOR,
    CORRECTED_SECTOR,
    NO_DISC,       // no disc handle given
    OPEN_REQUEST,  // a path, an access or the place for the handle missing
    MERGE_REQUEST, // a dump's path or OUT's missing
    PATCH_PATH     // a patch without the path of its file
};
std::string ApiArgumentText(ApiArgument refused, uint64_t size = 0);
// A list of addresses given as a count without the list: "--from: a
// count without its list".
std::string CountWithoutListText(const char *option);
// A disc whose files a repair, a restore or a replace closed.
extern const char TEXT_DISC_FINISHED[];   // "its files were closed by ...; open it again"
// A disc opened for reading, asked to write.
extern const char TEXT_DISC_READ_ONLY[];  // "opened for reading only; open it with DRAVONIS_OPEN_REPAIR to write to it"
// The memory or another resource (what the system said, if anything) ran out.
std::string OutOfResourcesText(bool memory, const char *what = nullptr);
// What each result of a C API call means, as dravonis_result_text says it.
enum class ApiResult {
    OK,
    ARGUMENT,
    OPEN,
    NOT_IMAGE,
    READ,
    WRITE,
    REFUSED,
    BACKUP,
    STOPPED,
    NOT_CORRECTABLE,
    NO_FILE_SYSTEM,
    STATE,
    NO_MEMORY,
    NOT_FOUND,
    UNRESTORED,
    UNKNOWN
};
const char *ApiResultText(ApiResult result);
// A struct whose size field this library does not know: "dravonis_scan_summary:
// a size of 8 bytes; this library knows 16 to 64 (set size to sizeof the struct)".
std::string StructSizeText(const char *name, uint64_t size, uint64_t first, uint64_t own);
extern const char TEXT_NOT_CORRECTABLE[];      // "its parity cannot restore this sector"
// The new bytes of a replace given as a buffer without a name.
extern const char TEXT_NEW_BYTES[];            // "the new bytes"
// A replace stopped before it wrote.
extern const char TEXT_REPLACE_INTERRUPTED[];  // "interrupted; nothing was written"
// why + " Nothing was written.": a refusal of a replace.
std::string NothingWrittenText(const std::string &why);

// ---- Extract, iso, files and scan ------------------------------------------------

extern const char TEXT_NOTHING_WRITTEN[];     // "nothing written"
extern const char TEXT_NOT_A_FOLDER[];        // "not a folder; nothing written"
extern const char TEXT_WRITING_FAILED[];      // "writing it failed (is the disk full?)"
extern const char TEXT_INTERRUPTED[];         // "interrupted"
extern const char TEXT_NO_FILE_LISTED[];      // "interrupted; no file was listed"
extern const char TEXT_NO_IMAGE_IN_FOLDER[];  // "no .cue or .bin file in this folder"
// A folder given to scan without --recursive.
extern const char TEXT_FOLDER_WITHOUT_RECURSIVE[];  // "Error opening file: it is a folder (scan --recursive ...)."
extern const char TEXT_NO_DISC_PATH[];        // "no path of the disc"
extern const char TEXT_NO_SUCH_FORM[];        // "no such form"
extern const char TEXT_NO_BUFFER[];           // "no buffer"
extern const char TEXT_NO_FILE_TO_WRITE[];    // "no file to write"

// "interrupted: " before an account of what was done, when it was.
std::string InterruptedText(const std::string &account, bool interrupted);
// "/A:B: skipped: its name holds a path separator ..." (extract; "not
// listed" for files).
std::string SkippedNameText(const RefusedName &refused, TreeUse use);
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
NoteWords FileRefusalNote(const FileExtraction &file, const std::string &image, const std::string &path,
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

// ---- Merging dumps ----------------------------------------------------------

// "copied", "voted", ...: each outcome as rows and JSON name it.
const char *MergeOutcomeName(MergeOutcome outcome);
// Why a merge wrote nothing, or how its writing failed: the file concerned
// and what became of it.
NoteWords MergeFailureNote(const MergeResult &result, const std::vector<std::string> &dumps);
// The summary: OUT's files, sectors per outcome, the sectors taken from
// each dump, the unverified sectors per track, the files whole again and
// those still damaged.
std::vector<std::string> MergeSummaryLines(const MergeResult &result, const std::vector<std::string> &dumps);

// Why this build has no verify (the Windows one).
std::string VerifyUnavailableText();

// ---- A patch ------------------------------------------------------------------

// "IPS", "PPF 3.0", "BPS", "xdelta".
const char *PatchFormatName(PatchFormat format);
// A patched sector's outcome on its line: "regenerated", "matching",
// "left", "audio", "added".
const char *PatchedOutcomeWord(PatchedOutcome outcome);
// Why a patch wrote nothing: "this patch was made for another image: its
// block check does not match; nothing was written", ...
std::string PatchRefusalText(const PatchResult &result);
// How writes that began did not end ("" when they completed).
std::string PatchEndText(const PatchResult &result);
// "PPF 3.0 patch, its base checked: 12 bytes changed in 2 sectors; 1
// regenerated, 0 matching, 1 left; files: /DATA/LEVEL1.BIN".
std::string PatchSummaryText(const PatchResult &result);

// ---- Two images compared ---------------------------------------------------------

// A differing sector's kind on its line: "codes", "data", "both".
const char *SectorDifferenceWord(SectorDifference kind);
// Why the comparison did not go through ("" when it did).
std::string DiffRefusalText(const ImageDiff &diff);
// "3 sectors differ (codes: 1, data: 2, both: 0); the second image is 2352
// bytes longer" or "the images hold the same sectors".
std::string DiffSummaryText(const ImageDiff &diff);

#endif
