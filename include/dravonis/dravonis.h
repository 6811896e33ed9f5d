/* Dravonis: find and repair the damaged error codes of raw CD images, from
 * any program. A C API (C99 and C++) over the libraries the command line
 * uses: the same scan, the same repairs, the same refusals in the same
 * words.
 *
 * Conventions
 * - Every name begins with dravonis_ (DRAVONIS_ for constants).
 * - Every function that can fail returns a dravonis_result. DRAVONIS_OK is
 *   0; dravonis_result_text() names a result, and dravonis_last_message()
 *   gives the words of the last failure on the calling thread, as the
 *   command line prints them.
 * - Paths are UTF-8 strings on every platform, NUL-terminated (on Windows
 *   they reach the system through its wide calls, so any name NTFS allows
 *   opens).
 * - Sector buffers belong to the caller and hold DRAVONIS_SECTOR_SIZE
 *   (2352) bytes; every function takes the buffer's size and refuses a
 *   smaller one (DRAVONIS_ERR_ARGUMENT) without touching it.
 * - Structs that grow: each options, summary or report struct, and
 *   dravonis_check, begins with size_t size, which the caller sets to
 *   sizeof the struct before the call (in C, dravonis_repair_options o =
 *   {.size = sizeof o}; or o.size = sizeof o). The library reads, and
 *   writes, only that many bytes, and gives the fields a smaller struct
 *   lacks their default (0), so a program built with an older header runs
 *   with a newer library unchanged. A size below the struct's first layout
 *   or above the library's own is DRAVONIS_ERR_ARGUMENT, nothing read or
 *   written (not even a summary the function fills "however it ends"). The
 *   structs the library hands to a callback (dravonis_sector,
 *   dravonis_file) only ever grow at their end; dravonis_track_address, an
 *   element of arrays, and dravonis_callbacks keep their layout.
 * - A dravonis_disc is an opaque handle made by dravonis_disc_open() and
 *   freed by dravonis_disc_close(). Strings a callback receives (paths in
 *   a row or a file entry) belong to the library and live until the
 *   callback returns: copy what you keep.
 * - Threads: the sector functions and dravonis_result_text(),
 *   dravonis_version(), dravonis_version_number() may run on any number of
 *   threads at once. Different discs may be used on different threads at
 *   once. One disc is used by one thread at a time (calls on it are not
 *   synchronised). Callbacks run on the thread that made the call, never
 *   on another one, even when a scan checks its sectors on several threads.
 *   A callback may call the sector functions and use other discs, never
 *   the disc whose call it serves.
 * - No function prints anything or touches the process's signals. A
 *   program that writes files through this library (a backup, an
 *   extracted file) under a file size limit (ulimit -f) should ignore
 *   SIGXFSZ, as the command line does: the write then fails as on a full
 *   disk (DRAVONIS_ERR_WRITE or DRAVONIS_ERR_BACKUP, the partial file
 *   deleted) rather than the signal killing the program. Every file this
 *   library writes is written under a temporary name beside its own
 *   (NAME.partial) and renamed only once whole, so that a kill never leaves
 *   a cut-short file under its name. */
#ifndef DRAVONIS_DRAVONIS_H
#define DRAVONIS_DRAVONIS_H

#include <stddef.h>
#include <stdint.h>

/* On Windows a program calls dravonis.dll through its import library
 * (dllimport); one that builds the library's code into itself instead
 * defines DRAVONIS_STATIC before including this header. */
#if defined(_WIN32) && defined(DRAVONIS_BUILDING_LIBRARY)
#define DRAVONIS_API __declspec(dllexport)
#elif defined(DRAVONIS_BUILDING_LIBRARY)
#define DRAVONIS_API __attribute__((visibility("default")))
#elif defined(_WIN32) && !defined(DRAVONIS_STATIC)
#define DRAVONIS_API __declspec(dllimport)
#else
#define DRAVONIS_API
#endif

/* The version of this header; dravonis_version_number() gives the
 * library's. DRAVONIS_VERSION_NUMBER is MAJOR * 10000 + MINOR * 100 + PATCH
 * (10000 for 1.0.0), for comparisons in #if and at run time. */
#define DRAVONIS_VERSION_MAJOR 1
#define DRAVONIS_VERSION_MINOR 0
#define DRAVONIS_VERSION_PATCH 0
#define DRAVONIS_VERSION_NUMBER \
    (DRAVONIS_VERSION_MAJOR * 10000 + DRAVONIS_VERSION_MINOR * 100 + DRAVONIS_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Results and version -------------------------------------------------- */

typedef enum dravonis_result {
    DRAVONIS_OK = 0,
    DRAVONIS_ERR_ARGUMENT,       /* a null pointer, a buffer too small, a kind or option out of range */
    DRAVONIS_ERR_OPEN,           /* a file could not be opened or created (missing, in use, read-only, ...) */
    DRAVONIS_ERR_NOT_IMAGE,      /* no raw image of 2352-byte sectors, or a cue sheet that cannot be laid out */
    DRAVONIS_ERR_READ,           /* a file could not be read */
    DRAVONIS_ERR_WRITE,          /* a write or the flush to the disk failed: some sectors may not hold what they should */
    DRAVONIS_ERR_REFUSED,        /* refused as unsafe, nothing written (a base the headers contradict, a sector the scan does not list, ...) */
    DRAVONIS_ERR_BACKUP,         /* the backup could not be written, or is no backup of this image as it stands */
    DRAVONIS_ERR_STOPPED,        /* a callback asked to stop */
    DRAVONIS_ERR_NOT_CORRECTABLE,/* the sector's parity cannot restore it */
    DRAVONIS_ERR_NO_FILE_SYSTEM, /* no ISO 9660 file system was found */
    DRAVONIS_ERR_STATE,          /* not now: a repair on a disc opened for reading, a call on a disc already repaired */
    DRAVONIS_ERR_NO_MEMORY,      /* out of memory, or of another resource (a thread for the scan) */
    DRAVONIS_ERR_NOT_FOUND,      /* the disc's file system has no file of that path */
    DRAVONIS_ERR_UNRESTORED      /* a file's bytes were all handed over, but some could not be restored from their
                                  * parity (or lie past the image's end): see dravonis_extract_report */
} dravonis_result;

/* A short English name of result ("the file could not be opened"); a
 * static string, never NULL (an unknown value gets "unknown result"). */
DRAVONIS_API const char *dravonis_result_text(dravonis_result result);

/* The words of the last call on this thread that did not return
 * DRAVONIS_OK, as the command line prints them after its name, with the
 * file concerned first: "disc.bin: Error opening file: no such file.".
 * "" when there is none. The string belongs to the library and stays
 * valid on this thread until its next call into the library. */
DRAVONIS_API const char *dravonis_last_message(void);

/* The library's version, "1.0b": a static string. */
DRAVONIS_API const char *dravonis_version(void);

/* The library's version as DRAVONIS_VERSION_NUMBER gives it (10000 for
 * 1.0.0): the library a program runs with may be newer than the header it
 * was built with. */
DRAVONIS_API unsigned dravonis_version_number(void);

/* ---- Sectors ---------------------------------------------------------------- */

enum {
    DRAVONIS_SECTOR_SIZE = 2352,
    DRAVONIS_LAST_ADDRESS = 449999 /* 99:59:74, the last address a header holds */
};

/* Sector kinds. */
typedef enum dravonis_kind {
    DRAVONIS_KIND_MODE0 = 0,          /* mode 0, 2336 zero bytes */
    DRAVONIS_KIND_MODE1 = 1,          /* 2048 data, EDC, 8 zero, P, Q */
    DRAVONIS_KIND_MODE2_FORMLESS = 2, /* 2336 data, no codes */
    DRAVONIS_KIND_MODE2_FORM1 = 3,    /* subheader twice, 2048 data, EDC, P, Q */
    DRAVONIS_KIND_MODE2_FORM2 = 4     /* subheader twice, 2324 data, EDC */
} dravonis_kind;

/* What differs in a sector from the sector rebuilt at its address, in the
 * sector's byte order (the command line's words in brackets). */
enum {
    DRAVONIS_REASON_SYNC = 1,        /* "sync" */
    DRAVONIS_REASON_ADDRESS = 2,     /* "address": the header's minute, second, frame */
    DRAVONIS_REASON_EDC = 4,         /* "edc" */
    DRAVONIS_REASON_ECC_P = 8,       /* "ecc-p" */
    DRAVONIS_REASON_ECC_Q = 16,      /* "ecc-q" */
    DRAVONIS_REASON_RESERVED = 32,   /* "reserved": Mode 1's 8 zero bytes */
    DRAVONIS_REASON_MODE = 64,       /* "mode": the mode byte is not the track's */
    DRAVONIS_REASON_SUBHEADER = 128, /* "subheader": the two copies disagree, or say the other form */
    DRAVONIS_REASON_MISSING = 256    /* "missing": every byte one value, a sector the dumper could not read */
};

/* What a listed sector's own codes tell about its data. */
typedef enum dravonis_diagnosis {
    DRAVONIS_DIAGNOSIS_CODES = 0,       /* "codes": the data is intact, any repair restores the original */
    DRAVONIS_DIAGNOSIS_CORRECTABLE = 1, /* "correctable:N": the parity restores the data (a correcting repair) */
    DRAVONIS_DIAGNOSIS_DATA = 2         /* "data": edited or beyond the code; a plain repair seals the data in */
} dravonis_diagnosis;

/* What kind of sector a check found, as the scan's summary counts it. */
typedef enum dravonis_sector_class {
    DRAVONIS_CLASS_EXAMINED = 0, /* of the kind checked (Form 1, or Mode 1): sound, or listed */
    DRAVONIS_CLASS_FORM1,        /* Mode 2 Form 1 where Mode 1 is checked */
    DRAVONIS_CLASS_FORM2,        /* Mode 2 Form 2: never rewritten as Form 1 (listed: its frame is put right) */
    DRAVONIS_CLASS_MODE1,        /* Mode 1 where Form 1 is checked */
    DRAVONIS_CLASS_MODE2_MIXED,  /* Mode 2 whose subheader copies disagree, and no code confirms either */
    DRAVONIS_CLASS_NO_SYNC,      /* audio or garbage */
    DRAVONIS_CLASS_OTHER_MODE,   /* mode 0, or a mode byte above 2 */
    DRAVONIS_CLASS_MISSING       /* every byte one value (listed, with DRAVONIS_REASON_MISSING) */
} dravonis_sector_class;

/* What dravonis_sector_check() found. */
typedef struct dravonis_check {
    size_t size;             /* sizeof(dravonis_check), set by the caller */
    int listed;              /* 1 when a scan lists this sector, else 0 (the fields below are then 0) */
    unsigned reasons;        /* DRAVONIS_REASON_* bits */
    int diagnosis;           /* dravonis_diagnosis */
    int corrected_bytes;     /* DIAGNOSIS_CORRECTABLE: the bytes a correction changes */
    int ambiguous;           /* DIAGNOSIS_DATA because two corrections reach two sectors that both pass every check */
    int sector_class;        /* dravonis_sector_class */
} dravonis_check;

/* Completes sector (size bytes, at least 2352) as a sector of kind for
 * address: sync, header and every code of the kind, over the caller's
 * content (user data, subheader), which is left as it is. */
DRAVONIS_API dravonis_result dravonis_sector_build(uint8_t *sector, size_t size, dravonis_kind kind, uint32_t address);

/* Checks sector (read only) as the scan checks a sector of a track of kind
 * (DRAVONIS_KIND_MODE2_FORM1 or DRAVONIS_KIND_MODE1) at address: whether it
 * is listed, what differs, its diagnosis. *check is filled on DRAVONIS_OK. */
DRAVONIS_API dravonis_result dravonis_sector_check(const uint8_t *sector, size_t size, dravonis_kind kind,
                                                   uint32_t address, dravonis_check *check);

/* Restores sector in place from its own parity, as a correcting repair
 * writes it (kind DRAVONIS_KIND_MODE2_FORM1 or DRAVONIS_KIND_MODE1): the
 * result passes its EDC and every P and Q check. *changed_bytes (unless
 * NULL) receives how many of the 2352 bytes changed. DRAVONIS_ERR_NOT_CORRECTABLE,
 * the buffer unchanged, when the parity cannot restore it (or it is a
 * missing sector, or none of the kind). */
DRAVONIS_API dravonis_result dravonis_sector_correct(uint8_t *sector, size_t size, dravonis_kind kind,
                                                     uint32_t address, int *changed_bytes);

/* ---- Discs ------------------------------------------------------------------ */

typedef struct dravonis_disc dravonis_disc;

typedef enum dravonis_access {
    /* Reading only, shared with other readers: read-only files and media
     * open. Refused while a repair (or the dialog) holds the image. */
    DRAVONIS_OPEN_READ = 0,
    /* Reading and writing, exclusively: no other Dravonis (library, command
     * line, dialog) opens the image until dravonis_disc_close(). A
     * read-only file is refused. */
    DRAVONIS_OPEN_REPAIR = 1
} dravonis_access;

/* A track's address given by the caller: track 0 stands for the one
 * examined track of a disc that has one; otherwise the number in the cue
 * sheet. address is a sector address, at most DRAVONIS_LAST_ADDRESS. */
typedef struct dravonis_track_address {
    int track;
    uint32_t address;
} dravonis_track_address;

/* How to lay out the disc; a NULL options is all defaults. Each list names
 * a track at most once (track 0 alone, or tracks by number): a track given
 * twice is DRAVONIS_ERR_ARGUMENT, as the command line refuses it. */
typedef struct dravonis_open_options {
    size_t size;             /* sizeof(dravonis_open_options), set by the caller */
    /* The address of a track's first sector (the command line's
     * --first-address): examined at that base whatever its headers say. */
    const dravonis_track_address *first_addresses;
    size_t first_address_count;
    /* Where a track's examination starts (--from); never below its first
     * sector. By default address 172. */
    const dravonis_track_address *from;
    size_t from_count;
} dravonis_open_options;

/* Opens path, a .cue sheet or a bare image (.bin), as the command line
 * does: each file of an examined track opened once with access, every
 * track's first address confirmed by its sectors' own headers. *disc gets
 * the new handle on DRAVONIS_OK, else NULL; dravonis_last_message() then
 * says why with the command line's words. What the opening noted on the way
 * (a track examined with its headers' base, ...) is kept with the disc
 * (dravonis_disc_note). */
DRAVONIS_API dravonis_result dravonis_disc_open(const char *path, dravonis_access access,
                                                const dravonis_open_options *options, dravonis_disc **disc);

/* Closes every file of disc, releasing its lock, and frees it (a repair
 * or a restore has flushed what it wrote before it returned). NULL is
 * allowed. */
DRAVONIS_API void dravonis_disc_close(dravonis_disc *disc);

/* What opening disc noted, in order (and a restore of a backup without
 * checksums after them): index below dravonis_disc_note_count().
 * The string (the command line's words, with the file first) belongs to the
 * disc and lives until dravonis_disc_close(); NULL for an index out of range. */
DRAVONIS_API size_t dravonis_disc_note_count(const dravonis_disc *disc);
DRAVONIS_API const char *dravonis_disc_note(const dravonis_disc *disc, size_t index);

/* The number of examined tracks (1 for a bare image). */
DRAVONIS_API size_t dravonis_disc_track_count(const dravonis_disc *disc);

/* Where a listed sector lies in the disc's ISO 9660 file system. */
typedef enum dravonis_area {
    DRAVONIS_AREA_UNKNOWN = -1,      /* no file system was found */
    DRAVONIS_AREA_NONE = 0,          /* "[no file]" */
    DRAVONIS_AREA_SYSTEM_AREA,       /* "[system area]" */
    DRAVONIS_AREA_VOLUME_DESCRIPTOR, /* "[volume descriptor]" */
    DRAVONIS_AREA_PATH_TABLE,        /* "[path table]" */
    DRAVONIS_AREA_DIRECTORY,         /* "[directory PATH]" */
    DRAVONIS_AREA_EXTENDED_ATTRIBUTES, /* "[extended attributes PATH]" */
    DRAVONIS_AREA_FILE,              /* a file's data: PATH */
    DRAVONIS_AREA_JOLIET_PATH_TABLE, /* "[joliet path table]" */
    DRAVONIS_AREA_JOLIET_DIRECTORY,  /* "[joliet directory PATH]" */
    DRAVONIS_AREA_ROCK_RIDGE         /* "[rock ridge]" */
} dravonis_area;

/* What became of a sector a repair chose. */
typedef enum dravonis_outcome {
    DRAVONIS_OUTCOME_NONE = 0,        /* a scan's row */
    DRAVONIS_OUTCOME_REGENERATED = 1, /* "regenerated" */
    DRAVONIS_OUTCOME_FAILED = 2,      /* "failed": not written (it changed since the scan, the write failed, or
                                       * its address lies past 99:59:74, which no header holds) */
    DRAVONIS_OUTCOME_CORRECTED = 3,   /* "corrected" */
    DRAVONIS_OUTCOME_LEFT = 4         /* "left": deliberately not written */
} dravonis_outcome;

enum { DRAVONIS_NO_OFFSET = -1 };

/* One listed sector, as a line of the command line's scan or repair. */
typedef struct dravonis_sector {
    uint32_t address;        /* its sector address */
    int track;               /* the track's number (1 for a bare image) */
    const char *track_file;  /* the image file that holds it (UTF-8) */
    unsigned reasons;        /* DRAVONIS_REASON_* bits */
    int diagnosis;           /* dravonis_diagnosis */
    int corrected_bytes;     /* DIAGNOSIS_CORRECTABLE: the bytes a correction changes */
    int ambiguous;           /* see dravonis_check */
    int outcome;             /* dravonis_outcome: what the repair did; NONE in a scan */
    int area;                /* dravonis_area */
    const char *path;        /* the file's or directory's path ("/DATA/LEVEL1.BIN"), or NULL */
    int64_t file_offset;     /* of its user data in the file, or DRAVONIS_NO_OFFSET */
} dravonis_sector;

/* Told of each listed sector, in disc order; a nonzero return stops the
 * walk (the call then returns DRAVONIS_ERR_STOPPED). */
typedef int (*dravonis_sector_fn)(void *context, const dravonis_sector *sector);

/* What a long call is doing when it asks dravonis_progress_fn. */
typedef enum dravonis_phase {
    DRAVONIS_PHASE_SCAN = 0,  /* done, total: sectors examined so far, and at most */
    DRAVONIS_PHASE_BACKUP,    /* writing the backup (done, total: 0) */
    DRAVONIS_PHASE_WRITE,     /* done of total chosen sectors written */
    DRAVONIS_PHASE_RESTORE,   /* restoring a backup (done, total: 0) */
    DRAVONIS_PHASE_EXTRACT    /* reading a file: done of its total bytes handed over (done 0 into a file) */
} dravonis_phase;

/* Asked now and then; a nonzero return is a stop request: a scan ends
 * between blocks, a backup being written is deleted and nothing is
 * written, a repair finishes the sector being written and stops (the image
 * flushed). The call then returns DRAVONIS_ERR_STOPPED. */
typedef int (*dravonis_progress_fn)(void *context, int phase, uint64_t done, uint64_t total);

/* The callbacks of a call; a NULL one is not called. context is handed to
 * both. */
typedef struct dravonis_callbacks {
    dravonis_sector_fn on_sector;
    dravonis_progress_fn on_progress;
    void *context;
} dravonis_callbacks;

/* How a scan ended and what it met: the command line's summary as numbers. */
typedef struct dravonis_scan_summary {
    size_t size;                        /* sizeof(dravonis_scan_summary), set by the caller */
    uint64_t examined, listed;
    uint64_t codes, correctable, data;  /* listed sectors by diagnosis */
    uint64_t missing;
    uint64_t form1, form2_edc_correct, form2_edc_zero, form2_edc_wrong, mode1, mode2_subheader_mismatch;
    uint64_t no_sync, other_mode;
    uint64_t not_examined;              /* sectors before the first examined address */
    uint64_t not_examined_damaged;      /* of those, the ones a scan would list */
    uint64_t not_examined_after_file_system; /* a bare image's sectors after its file system (audio) */
    uint64_t tail_bytes;                /* a partial sector at the end */
    int file_system;                    /* 1 when an ISO 9660 file system was found */
} dravonis_scan_summary;

/* Scans every examined track of disc, on jobs threads (0: every core; at
 * most 64), and tells on_sector of each listed sector. The sectors, the
 * summary and the failures are the same for any jobs. *summary (unless
 * NULL) is filled however the scan ends. Reads only; may be called again. */
DRAVONIS_API dravonis_result dravonis_disc_scan(dravonis_disc *disc, int jobs, const dravonis_callbacks *callbacks,
                                                dravonis_scan_summary *summary);

typedef enum dravonis_repair_mode {
    /* Regenerates every chosen sector: the codes made to match the data as
     * it stands (an image patched on purpose). In every mode a Form 2
     * sector only gets its frame put right where its EDC or its file
     * confirms it (left otherwise: it has no parity), and a frame nothing
     * confirms is left as it is. */
    DRAVONIS_REPAIR_REGENERATE = 0,
    /* Gives each correctable sector its original bytes back from its
     * parity, regenerates the others (a bad read). */
    DRAVONIS_REPAIR_CORRECT = 1,
    /* Corrects the correctable sectors, leaves every other one as it is. */
    DRAVONIS_REPAIR_CORRECT_ONLY = 2
} dravonis_repair_mode;

typedef struct dravonis_repair_options {
    size_t size;                /* sizeof(dravonis_repair_options), set by the caller */
    int mode;                   /* dravonis_repair_mode */
    /* The sectors to rewrite (track 0: any track that holds the address);
     * NULL and 0: every listed sector. A sector the scan does not list,
     * or an address of several tracks named with track 0, is refused and
     * nothing is written. */
    const dravonis_track_address *sectors;
    size_t sector_count;
    /* A new file (never overwritten) that gets the original bytes of every
     * sector about to be written, for dravonis_disc_restore(); NULL: none. */
    const char *backup_path;
    int jobs;                   /* of the scan, as dravonis_disc_scan */
} dravonis_repair_options;

/* How a repair ended. */
typedef struct dravonis_repair_summary {
    size_t size;           /* sizeof(dravonis_repair_summary), set by the caller */
    uint64_t chosen;       /* sectors the repair set out to rewrite */
    uint64_t regenerated, corrected, left, failed;
    uint64_t not_written;  /* after a stop: chosen sectors not reached */
    uint64_t missing;      /* chosen sectors that are missing (left: nothing to restore from) */
} dravonis_repair_summary;

/* Scans disc (opened with DRAVONIS_OPEN_REPAIR), then rewrites the chosen
 * sectors as options->mode says, after writing the backup when asked,
 * telling on_sector of each sector as it is written (outcome set). The
 * image stays locked from the scan's first read to the last write, and is
 * flushed to the disk before DRAVONIS_OK. A sector is written only when it
 * is still, at the time of the write, of its track's kind where the scan
 * read it; a correction only when its result passes every check. Refused,
 * nothing written: a track whose headers contradict its layout, or that has
 * no header to confirm it (unless its first address was given), a scan
 * that did not complete, a backup across two image files.
 * DRAVONIS_ERR_WRITE when a sector failed or the flush did. *summary (unless NULL) is filled however it ends. A NULL options
 * regenerates every listed sector, without a backup. After a refusal
 * (nothing written) the disc stays open as it was; once writing began, its
 * files are flushed and closed, and only dravonis_disc_close() may follow. */
DRAVONIS_API dravonis_result dravonis_disc_repair(dravonis_disc *disc, const dravonis_repair_options *options,
                                                  const dravonis_callbacks *callbacks,
                                                  dravonis_repair_summary *summary);

/* Puts back the sectors of a backup a repair of this image wrote, at the
 * addresses that repair used (disc opened with DRAVONIS_OPEN_REPAIR and the
 * same options). The whole backup and the image are checked first: a
 * backup of another image, or one whose sectors the image no longer holds
 * as the repair left them, is refused (force nonzero skips the second
 * check). *restored (unless NULL) receives the sectors written back, also
 * on failure. Afterwards the disc's files are closed (only
 * dravonis_disc_close() may follow), except after a refusal before the
 * backup was read. A backup of the first format, without checksums, is
 * restored as it stands, with a note (dravonis_disc_note). */
DRAVONIS_API dravonis_result dravonis_disc_restore(dravonis_disc *disc, const char *backup_path, int force,
                                                   const dravonis_callbacks *callbacks, uint64_t *restored);

/* ---- Files ------------------------------------------------------------------ */

typedef enum dravonis_file_kind {
    DRAVONIS_FILE_DIRECTORY = 0,
    DRAVONIS_FILE_FORM1,   /* 2048 bytes a sector */
    DRAVONIS_FILE_FORM2,   /* 2324 bytes a sector (CD-ROM XA) */
    DRAVONIS_FILE_MIXED,   /* interleaved Form 1 and Form 2 */
    DRAVONIS_FILE_AUDIO
} dravonis_file_kind;

/* A file or directory of the disc and the health of its sectors. */
typedef struct dravonis_file {
    const char *path;      /* in the primary tree, "/DATA/LEVEL1.BIN" (UTF-8) */
    const char *joliet;    /* the Joliet tree's name of the same data, or NULL */
    uint32_t address;      /* of its first data sector */
    uint64_t size;         /* bytes, as recorded */
    uint64_t sectors;
    int kind;              /* dravonis_file_kind */
    uint64_t codes, correctable, data, missing;  /* its listed sectors by diagnosis, its missing sectors */
} dravonis_file;

typedef int (*dravonis_file_fn)(void *context, const dravonis_file *file);

/* Scans disc once (callbacks->on_sector and on_progress as in
 * dravonis_disc_scan, on jobs threads), then tells on_file of every file
 * and directory of its file system, the root first, each once. A nonzero
 * return from on_file stops the list (DRAVONIS_ERR_STOPPED).
 * DRAVONIS_ERR_NO_FILE_SYSTEM when the disc holds none. */
DRAVONIS_API dravonis_result dravonis_disc_files(dravonis_disc *disc, int jobs, const dravonis_callbacks *callbacks,
                                                 dravonis_file_fn on_file, void *file_context);

/* ---- A file's bytes --------------------------------------------------------- */

/* The forms in which the command line's extract writes a file. */
typedef enum dravonis_file_form {
    /* Its user data: a Form 1 file's recorded size (2048 bytes a sector),
     * a Form 2 or mixed file's sectors of 2336 bytes (bytes 16..2351:
     * subheader, data, EDC), a CD-DA file's sectors whole. Each Form 1 or
     * Mode 1 sector that fails its codes is restored from its own parity
     * where the parity allows, as a correcting repair restores it. */
    DRAVONIS_FORM_USER_DATA = 0,
    /* Every sector of the file whole, 2352 bytes each (extract --raw). */
    DRAVONIS_FORM_RAW = 1
} dravonis_file_form;

/* Why a run of a file's bytes is not its data restored. */
typedef enum dravonis_trouble_kind {
    DRAVONIS_TROUBLE_UNRESTORABLE = 0, /* neither sound nor correctable (or a dumper's fill, or a damaged Form 2 sector, which has no parity): handed over as it stands */
    DRAVONIS_TROUBLE_PAST_IMAGE = 1,   /* lies past the image's end: not handed over (the output is that much shorter) */
    DRAVONIS_TROUBLE_FORM2 = 2         /* Form 2 sectors where 2048-byte data was asked for: their first 2048 bytes */
} dravonis_trouble_kind;

/* A run of the output's bytes, [first_byte, end_byte), from sectors in a row. */
typedef struct dravonis_trouble {
    int kind;               /* dravonis_trouble_kind */
    uint64_t first_byte, end_byte;
    uint32_t first_address; /* of its first sector (0 for DRAVONIS_TROUBLE_PAST_IMAGE) */
    uint64_t sectors;
} dravonis_trouble;

/* What reading a file gave. */
typedef struct dravonis_extract_report {
    size_t size;                    /* sizeof(dravonis_extract_report), set by the caller */
    uint64_t bytes;                 /* handed over (into the buffer, or written to the file) */
    uint64_t corrected;             /* sectors whose data came back from their parity */
    uint64_t trouble_count;         /* runs of troubled bytes, adjacent runs of a kind merged */
    dravonis_trouble first_trouble; /* the first of them, in output order; all 0 when there is none */
} dravonis_extract_report;

/* The bytes of the file path (UTF-8, from the root, as the command line's
 * extract takes a PATH: "/DATA/LEVEL1.BIN", any case, with or without
 * ";1", a name of the primary or of the Joliet tree) of disc's file system
 * in form, read from the image (opened either way; only read), into the
 * caller's buffer of size bytes.
 * - The size query: *needed (unless NULL) receives the bytes the file
 *   takes in form, on every result past the arguments and the lookup.
 *   With buffer NULL and size 0 nothing is read and DRAVONIS_OK returned
 *   (needed may not be NULL then).
 * - A buffer smaller than *needed: DRAVONIS_ERR_ARGUMENT, the buffer
 *   untouched. The bytes handed over are at most *needed (fewer when the
 *   file runs past the image's end).
 * - A path of neither tree: DRAVONIS_ERR_NOT_FOUND; a directory's:
 *   DRAVONIS_ERR_ARGUMENT; no file system: DRAVONIS_ERR_NO_FILE_SYSTEM.
 * - callbacks->on_progress is asked between blocks of sectors
 *   (DRAVONIS_PHASE_EXTRACT); a stop ends with DRAVONIS_ERR_STOPPED.
 *   on_sector is not called. callbacks may be NULL.
 * - DRAVONIS_ERR_UNRESTORED: every byte was handed over that the image
 *   holds, but report->trouble_count runs are not the file's data
 *   restored (the first in report->first_trouble); dravonis_last_message()
 *   words each as extract does, a line each ("disc.bin: /X.BIN: bytes
 *   0-2047 (sector 200) could not be restored from their parity; written as
 *   they stand").
 * - DRAVONIS_ERR_READ when a sector could not be read: what the buffer
 *   holds is then no file.
 * *report (unless NULL) is filled however the call ends. */
DRAVONIS_API dravonis_result dravonis_disc_extract(dravonis_disc *disc, const char *path, int form, uint8_t *buffer,
                                                   size_t size, uint64_t *needed, const dravonis_callbacks *callbacks,
                                                   dravonis_extract_report *report);

/* The same bytes into a new file at out_path (UTF-8), with the date its
 * directory record gives, as extract writes a file, with the same check of
 * its target: an existing file is refused (DRAVONIS_ERR_REFUSED) unless
 * force is nonzero, and then replaced (the new file is written beside it
 * and renamed over it, so what the old one held is never written through);
 * refused even with force: any file of the disc (the cue sheet it was
 * opened through, any track's file, audio ones too, by whatever name), a
 * file of more than one name (a hard link), a symbolic link (on Windows a
 * reparse point), a device, FIFO or socket, a folder. The folder out_path
 * names must exist. Nothing is written on a refusal. The file is written
 * as out_path.partial and renamed only once whole and closed: one whose
 * reading, writing or closing fails (DRAVONIS_ERR_WRITE) or is stopped is
 * deleted, never left cut short. DRAVONIS_ERR_UNRESTORED: the file is
 * written and kept, with report->trouble_count runs in it as it stands.
 * Otherwise as dravonis_disc_extract. */
DRAVONIS_API dravonis_result dravonis_disc_extract_to_file(dravonis_disc *disc, const char *path, int form,
                                                           const char *out_path, int force,
                                                           const dravonis_callbacks *callbacks,
                                                           dravonis_extract_report *report);

/* ---- Replacing a file --------------------------------------------------------- */

/* Where the new bytes come from, and how to replace. */
typedef struct dravonis_replace_options {
    size_t size;             /* sizeof(dravonis_replace_options), set by the caller */
    /* The new bytes: byte_count bytes at bytes (the caller's, only read,
     * for the whole call), or, with bytes NULL, the file input_path (UTF-8). */
    const uint8_t *bytes;
    size_t byte_count;
    const char *input_path;
    /* The name messages give the new bytes ("FILE is N bytes; ..."): NULL
     * for input_path, or "the new bytes" for a buffer. */
    const char *input_name;
    /* A new file (never overwritten) that gets the original bytes of every
     * sector about to be written, for dravonis_disc_restore(); NULL: none. */
    const char *backup_path;
    /* Nonzero: replace a file whose sectors other names share (a hard link)
     * all the same (the command line's --force). */
    int force;
} dravonis_replace_options;

/* What a replace planned, and how far it went. */
typedef struct dravonis_replace_summary {
    size_t size;                  /* sizeof(dravonis_replace_summary), set by the caller */
    uint64_t old_size, new_size;  /* bytes, as its directory records give them before and after */
    uint64_t data_sectors, zeroed_sectors, directory_sectors;  /* planned */
    uint64_t written;             /* sectors written, in that order */
} dravonis_replace_summary;

/* Puts the new bytes in place of the file path (as dravonis_disc_extract
 * takes it) in disc's file system, as the command line's replace does, on
 * a disc opened with DRAVONIS_OPEN_REPAIR: in the file's own sectors, with
 * their codes and the size its directory records give. A Form 1 file takes
 * at most its sectors x 2048 bytes (the rest zeroed); a Form 2 or mixed one
 * exactly its sectors x 2336 (bytes 16..2351 of each). Everything is checked
 * and read before the first write: every refusal writes nothing and returns
 * DRAVONIS_ERR_NOT_FOUND, DRAVONIS_ERR_NO_FILE_SYSTEM, DRAVONIS_ERR_REFUSED
 * (a directory, a file too large, a hard link without force, the image
 * itself as input, ...), DRAVONIS_ERR_OPEN or DRAVONIS_ERR_READ (the input
 * or the image), DRAVONIS_ERR_BACKUP or DRAVONIS_ERR_STOPPED, with
 * dravonis_last_message() in the command line's words, the file concerned
 * first: "disc.bin: new.bin is 5000 bytes; /README.TXT has room for 4096:
 * moving it would mean rebuilding the file system. Nothing was written.".
 * - callbacks->on_progress is asked before each sector is written and while
 *   the backup is written (DRAVONIS_PHASE_WRITE, done: the sectors
 *   written so far, total: 0); a stop finishes the sector in hand.
 *   on_sector is not called.
 * - Once writing began, the image is flushed and every file of the disc
 *   closed (only dravonis_disc_close() may follow); DRAVONIS_ERR_STOPPED,
 *   DRAVONIS_ERR_READ (a sector or the input could not be read again) or
 *   DRAVONIS_ERR_WRITE when not every planned sector was written.
 * *summary (unless NULL) is filled however it ends. */
DRAVONIS_API dravonis_result dravonis_disc_replace(dravonis_disc *disc, const char *path,
                                                   const dravonis_replace_options *options,
                                                   const dravonis_callbacks *callbacks,
                                                   dravonis_replace_summary *summary);

/* ---- Merging dumps ------------------------------------------------------------ */

enum { DRAVONIS_MERGE_MAX_DUMPS = 64 };

/* What a merge wrote for a sector, as the command line's merge names it. */
typedef enum dravonis_merge_outcome {
    DRAVONIS_MERGE_SAME = 0,      /* the same passing sector (or one without codes) in every dump: not told */
    DRAVONIS_MERGE_COPIED,        /* a copy that passes its codes */
    DRAVONIS_MERGE_VOTED,         /* a vote per byte across three or more copies, checked where there are codes */
    DRAVONIS_MERGE_COMBINED,      /* the copies' bytes chosen run by run, checked */
    DRAVONIS_MERGE_CORRECTED,     /* the parity put the vote or a copy right */
    DRAVONIS_MERGE_LOST,          /* nothing passes: the vote written as the best guess */
    DRAVONIS_MERGE_MISSING,       /* every dump left it unread */
    DRAVONIS_MERGE_CONFLICT,      /* copies that pass their codes differ: the one most dumps hold */
    DRAVONIS_MERGE_KEPT,          /* every dump holds it alike and its codes fail: written as it is */
    DRAVONIS_MERGE_UNVERIFIED,    /* no code to check, two copies that differ: the first dump's */
    DRAVONIS_MERGE_OUTCOMES
} dravonis_merge_outcome;

/* A sector that is not the same passing sector in every dump. */
typedef struct dravonis_merged_sector {
    uint32_t address;
    int track;                       /* the first dump's track that holds it (or whose pregap it is) */
    dravonis_merge_outcome outcome;
    uint64_t from;                   /* bit d set: the bytes of dump d (from 0, in the order given) were taken */
    const char *file;                /* the file of the first dump's file system it lies in, or NULL */
} dravonis_merged_sector;

/* Told of each such sector in address order; a nonzero return stops the
 * merge (nothing is kept: DRAVONIS_ERR_STOPPED). */
typedef int (*dravonis_merged_fn)(void *context, const dravonis_merged_sector *sector);

typedef struct dravonis_merge_options {
    size_t size;             /* sizeof(dravonis_merge_options), set by the caller */
    /* The address of a track's first sector, for every dump (the command
     * line's --first-address). */
    const dravonis_track_address *first_addresses;
    size_t first_address_count;
    int force;               /* nonzero: over an existing OUT (never a dump's file) */
    int jobs;                /* blocks decided at once; 0: one a core */
    dravonis_merged_fn on_merged;  /* NULL: not told; called with the callbacks' context */
} dravonis_merge_options;

typedef struct dravonis_merge_summary {
    size_t size;             /* sizeof(dravonis_merge_summary), set by the caller */
    uint64_t outcomes[DRAVONIS_MERGE_OUTCOMES];    /* sectors, by dravonis_merge_outcome */
    uint64_t taken[DRAVONIS_MERGE_MAX_DUMPS];      /* by dump: sectors told whose bytes came from it */
    int clean;               /* 1: nothing lost, missing, unverified or in conflict (the command line's 0) */
} dravonis_merge_summary;

/* Merges dump_count dumps (paths of .bin or .cue files, UTF-8, 2 to
 * DRAVONIS_MERGE_MAX_DUMPS) of one disc into out_path (.cue: a cue sheet
 * and track files in the first dump's layout; .bin: one file, and a cue
 * sheet beside it for several tracks), as the command line's merge does:
 * dumps aligned by sector address, each sector decided by its own codes,
 * OUT written under temporary names and given its names once whole; the
 * dumps are only read. Refusals write nothing: DRAVONIS_ERR_ARGUMENT (a
 * count out of range, an OUT neither .cue nor .bin, bad addresses),
 * DRAVONIS_ERR_OPEN, DRAVONIS_ERR_NOT_IMAGE (also audio in a WAVE, AIFF or
 * FLAC file, which is no raw sectors), DRAVONIS_ERR_READ (a dump),
 * DRAVONIS_ERR_REFUSED (dumps of another disc, an OUT that is a dump's
 * file or exists without force); then DRAVONIS_ERR_STOPPED,
 * DRAVONIS_ERR_READ or DRAVONIS_ERR_WRITE, with nothing kept. Each with
 * dravonis_last_message() in the command line's words.
 * callbacks->on_progress is asked between blocks (DRAVONIS_PHASE_WRITE,
 * done of total sectors); on_sector is not called. *summary (unless NULL)
 * is filled however it ends. */
DRAVONIS_API dravonis_result dravonis_merge(const char *const *dump_paths, size_t dump_count, const char *out_path,
                                            const dravonis_merge_options *options,
                                            const dravonis_callbacks *callbacks, dravonis_merge_summary *summary);

/* ---- Verifying against a preservation datafile ----------------------------- */

/* What a track is against the datafile (the command line's words). */
typedef enum dravonis_verify_outcome {
    DRAVONIS_VERIFY_MATCH = 0,      /* "match": an entry has these bytes */
    DRAVONIS_VERIFY_REPAIRABLE = 1, /* "repairable": they match an entry once a correcting repair rebuilds the
                                     * codes and restores the data its parity gives back (see repair) */
    DRAVONIS_VERIFY_DIFFERS = 2,    /* "differs": the game is known, and this track is not its entry */
    DRAVONIS_VERIFY_UNKNOWN = 3     /* "unknown": no game of the datafile holds it */
} dravonis_verify_outcome;

/* How the image's cue sheet differs from the game's (bits). */
enum {
    DRAVONIS_CUE_LINE_ENDS = 1,  /* "line ends": CRLF or LF */
    DRAVONIS_CUE_REM_LINES = 2,  /* "REM lines" the entry has not */
    DRAVONIS_CUE_FILE_NAMES = 4, /* "file names": not the entry's track names */
    DRAVONIS_CUE_LAYOUT = 8      /* "layout": one file for tracks the entry keeps in a file each */
};

typedef struct dravonis_verify_options {
    size_t size;          /* sizeof(dravonis_verify_options), set by the caller */
    const char *datafile; /* a Logiqx XML datafile (.dat, .xml) or a .zip holding one: required */
    int jobs;             /* of the scan, as dravonis_disc_scan */
} dravonis_verify_options;

/* How a verification ended, for the disc as a whole. */
typedef struct dravonis_verify_summary {
    size_t size;             /* sizeof(dravonis_verify_summary), set by the caller */
    size_t tracks;           /* the tracks verified: dravonis_disc_verify_track() takes 0 to tracks - 1 */
    const char *game;        /* the game the disc belongs to, or NULL */
    size_t match, repairable, differs, unknown;
    int cue_sheet;           /* -1 no cue sheet to compare (or no entry of it), 0 it matches, 1 it differs */
    unsigned cue_differences;/* DRAVONIS_CUE_* bits, for 1; 0 there: it differs otherwise */
    const char *cue_text;    /* the command line's line of it ("cue sheet match ..."), "" without one */
} dravonis_verify_summary;

/* One track's verdict. */
typedef struct dravonis_verify_track {
    size_t size;          /* sizeof(dravonis_verify_track), set by the caller */
    int track;            /* its number in the cue sheet (1 for a bare image) */
    const char *file;     /* the image file that holds it */
    int audio;            /* 1 for an audio track */
    int outcome;          /* dravonis_verify_outcome */
    const char *game;     /* the entry's game (DIFFERS: the one compared with), or NULL */
    const char *rom;      /* the entry's name, or NULL */
    uint64_t bytes;       /* its bytes, as a per-track dump holds them */
    uint64_t failing;     /* its sectors that fail their codes */
    uint64_t repaired;    /* REPAIRABLE: the sectors the repair rewrites */
    const char *repair;   /* REPAIRABLE: the command line that makes it match, else NULL */
    const char *text;     /* the command line's line of it ("track 01 match ...") */
} dravonis_verify_track;

/* Verifies disc against options->datafile, track by track: each track's
 * bytes as a per-track dump holds them (from its first index, its pregap
 * in the file included, to the next track's), hashed and looked up by size
 * and SHA-1 (MD5 or CRC-32 where an entry has none), and where they do not
 * match, looked up again as a correcting repair would leave them. Every
 * data track is scanned from its first sector (the sectors before 172
 * included): on_sector is told of each listed sector, on_progress asked as
 * in a scan, and between blocks of the hashing (DRAVONIS_PHASE_SCAN, done
 * and total 0). Reads only; the disc's own scans are as before. On
 * DRAVONIS_OK *summary (unless NULL) is filled; the strings it and
 * dravonis_disc_verify_track() give belong to the disc and live until its
 * next verify or its close. DRAVONIS_ERR_OPEN for a datafile that cannot be
 * opened, DRAVONIS_ERR_READ for one that cannot be read as a datafile (the
 * message names its line: "games.dat: line 4: not well-formed XML
 * (mismatched tag)"), or a track's file that cannot be read. Not in the
 * Windows build (dravonis.dll): DRAVONIS_ERR_STATE, saying so. */
DRAVONIS_API dravonis_result dravonis_disc_verify(dravonis_disc *disc, const dravonis_verify_options *options,
                                                  const dravonis_callbacks *callbacks,
                                                  dravonis_verify_summary *summary);

/* Track index (0 to summary.tracks - 1) of the last dravonis_disc_verify()
 * on disc, into *track. DRAVONIS_ERR_STATE before a verification,
 * DRAVONIS_ERR_ARGUMENT for an index past its tracks. */
DRAVONIS_API dravonis_result dravonis_disc_verify_track(const dravonis_disc *disc, size_t index,
                                                        dravonis_verify_track *track);

/* ---- Applying a patch ----------------------------------------------------------- */

/* The formats a patch is told apart by (its magic bytes). */
enum {
    DRAVONIS_PATCH_UNKNOWN = 0,
    DRAVONIS_PATCH_IPS,
    DRAVONIS_PATCH_PPF1,
    DRAVONIS_PATCH_PPF2,
    DRAVONIS_PATCH_PPF3,
    DRAVONIS_PATCH_BPS,
    DRAVONIS_PATCH_XDELTA
};

/* What to apply, to which file, and where the result goes. */
typedef struct dravonis_patch_options {
    size_t size;              /* sizeof(dravonis_patch_options), set by the caller */
    const char *patch_path;   /* the patch (UTF-8): IPS, PPF 1.0/2.0/3.0, BPS or xdelta3 */
    /* The disc's file the patch was made for (a file of its cue sheet);
     * NULL: the disc's first file. */
    const char *image_path;
    /* A new file (never overwritten) for the patched image, the disc only
     * read; NULL: the image in place (a disc opened with DRAVONIS_OPEN_REPAIR). */
    const char *out_path;
    /* In place: a new file that gets the original bytes of every sector
     * about to be written, for dravonis_disc_restore(); NULL: none. */
    const char *backup_path;
} dravonis_patch_options;

/* What a patch changed, sector by sector. */
typedef struct dravonis_patch_summary {
    size_t size;                 /* sizeof(dravonis_patch_summary), set by the caller */
    int format;                  /* DRAVONIS_PATCH_* */
    int base_checked;            /* nonzero: the patch carried a check of its base, and it held */
    uint64_t bytes_changed;
    uint64_t sectors;            /* the sectors whose bytes it changes */
    uint64_t regenerated;        /* their codes matched before: rebuilt over the new data */
    uint64_t matching;           /* their codes already match the new data */
    uint64_t left;               /* their codes failed before: the patch's bytes alone */
    uint64_t audio;              /* no data sector: the patch's bytes alone */
    uint64_t added;              /* past the image's old end (out_path only) */
    uint64_t written;            /* sectors in place (all of them once out_path is whole) */
} dravonis_patch_summary;

/* Applies the patch as the command line's patch does: its base checked
 * first (PPF's block check and size, PPF 3.0's undo data, BPS's CRC-32s,
 * xdelta's window checksums), then every sector whose bytes it changes
 * classified as the scan classifies it before the patch, and given codes
 * that match its new data where its codes matched before (a Form 2
 * sector's EDC, a zero one kept zero; audio never). Nothing is written on
 * a refusal: DRAVONIS_ERR_REFUSED (a patch made for another image, one
 * truncated, garbled or of no known format, one that would change the
 * image's size in place, an output in the way), DRAVONIS_ERR_OPEN or
 * DRAVONIS_ERR_READ (the patch or the image), DRAVONIS_ERR_BACKUP or
 * DRAVONIS_ERR_STOPPED, with dravonis_last_message() in the command line's
 * words ("disc.bin: this patch was made for another image: its block check
 * does not match; nothing was written").
 * - In place, under the guarantees of dravonis_disc_repair(): the backup
 *   first and flushed, callbacks->on_progress asked before each sector
 *   (DRAVONIS_PHASE_WRITE, done: sectors written, total: those to write),
 *   the image flushed and every file of the disc closed once writing began
 *   (only dravonis_disc_close() may follow).
 * - With out_path, the file is written as out_path.partial and renamed
 *   only once whole (DRAVONIS_ERR_WRITE when that failed: nothing left).
 * - DRAVONIS_ERR_UNRESTORED: applied, with summary->left sectors whose
 *   codes failed before and still fail. on_sector is not called.
 * *summary (unless NULL) is filled however it ends. */
DRAVONIS_API dravonis_result dravonis_disc_patch(dravonis_disc *disc, const dravonis_patch_options *options,
                                                 const dravonis_callbacks *callbacks,
                                                 dravonis_patch_summary *summary);

#ifdef __cplusplus
}
#endif

#endif
