/* The C API from C: the command line's own cases through the library, with
 * the command line itself as the oracle (the same rows, the same summary
 * counts, the same refusal words), a stop request from a callback, and two
 * threads scanning two discs at once.
 *
 *   api_test WORK_FOLDER DRAVONIS_CLI CASE
 *
 * Runs the case named CASE (the table at the end), in a folder of its own
 * below WORK_FOLDER with the sample images made afresh. */
#define _POSIX_C_SOURCE 200809L
/* Both feature macros have to stay above the first include: the system headers read them once,
   when the first of them is pulled in, and a later definition would have no effect. */
#define _XOPEN_SOURCE 700 /* mknod, S_IFCHR */

#include "tests/api/c_check.h"

#include <dravonis/dravonis.h>

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

/* Set once by enter_work_folder before a case runs. The process then changes into this folder, and
   run() does its own cd to the same text, so WORK_FOLDER has to be an absolute path. It is also
   put between single quotes in a shell command, so it must not contain one. */
static char work[1024];
/* Started by run() after a cd into the work folder, so a relative path with a slash in it would be
   looked up from there. Like work, it must hold no single quote. */
static const char *cli;

/* Compares two texts, prints both in full when they differ, and counts a failure without ending
   the case, so that later checks still run. Each argument is evaluated once, into a local, so a
   call may be passed. Neither may be NULL: strcmp reads both, which is why texts are begun with
   append(&t, "") before they are compared. */
#define CHECK_TEXT(got, want)                                                                                          \
    do {                                                                                                               \
        const char *got_ = (got), *want_ = (want);                                                                     \
        if (strcmp(got_, want_) != 0) {                                                                                \
            fprintf(stderr, "%s:%d: got\n  [%s]\nwanted\n  [%s]\n", __FILE__, __LINE__, got_, want_);                  \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* ---- Helpers --------------------------------------------------------------- */

/* A growing text, for the lines of a scan. */
typedef struct text {
    /* NULL until the first append, and terminated by a zero byte from then on. Whoever holds the
       text frees it. */
    char *bytes;
    /* length leaves out the closing zero; room is the number of bytes allocated and has to be at
       least length + 1. */
    size_t length, room;
} text;

/* Adds s at the end and grows the block when needed. Appending "" to a zeroed text is the way to
   turn it into a real empty string: the need is 0 + 0 + 1 = 1, so two bytes are allocated and the
   first is set to zero. */
static void append(text *t, const char *s)
{
    const size_t n = strlen(s);
    /* The extra 1 is the closing zero. With length 5 and a 3-byte addition, 9 bytes are needed: a
       room of 9 is enough, while a room of 8 becomes 18. Doubling the need keeps a long scan from
       reallocating at each row. */
    if (t->length + n + 1 > t->room) {
        t->room = (t->length + n + 1) * 2;
        t->bytes = realloc(t->bytes, t->room);
        if (!t->bytes)
            abort();
    }
    /* Copying n + 1 bytes brings the closing zero of s along, so the text is a valid string after
       each append. */
    memcpy(t->bytes + t->length, s, n + 1);
    t->length += n;
}

/* Gives a name in the work folder as a full path, in one of eight static buffers used in turn.
   Several results can therefore stand in one expression, but a result is overwritten by the eighth
   call after it, so a path kept in an options struct must be used before then. The counter has no
   lock: call it from the main thread only. */
static const char *path_of(const char *name)
{
    static char paths[8][1100];
    static int next;
    char *p = paths[next++ % 8];
    snprintf(p, sizeof paths[0], "%s/%s", work, name);
    return p;
}

/* What a command prints: on standard output (which 1) or standard error
 * (which 2), with the other thrown away. */
static text run(int which, const char *arguments)
{
    /* The command goes through the shell, so arguments may carry their own quotes or a variable
       such as "$PWD", which is expanded after the cd. */
    char command[4096];
    text out = {0};
    FILE *pipe;
    char buffer[4096];
    size_t n;
    /* The order of the redirections matters for standard error: 2>&1 first points it at the pipe,
       and only then is standard output sent to /dev/null. The other way round, both would be
       thrown away. */
    snprintf(command, sizeof command, "cd '%s' && '%s' %s %s", work, cli, arguments,
             which == 1 ? "2>/dev/null" : "2>&1 >/dev/null");
    pipe = popen(command, "r");
    if (!pipe)
        abort();
    /* Makes the result a real empty string even when the command prints nothing, so callers can
       compare and search it without a NULL test. */
    append(&out, "");
    /* One byte of the buffer is held back for the closing zero, because append takes a string and
       not a length. */
    while ((n = fread(buffer, 1, sizeof buffer - 1, pipe)) > 0) {
        buffer[n] = 0;
        append(&out, buffer);
    }
    /* pclose waits for the command to end, so the files it writes are complete when run() returns.
       Its exit status is not looked at: callers judge by the words printed and by the files left. */
    pclose(pipe);
    return out;
}

/* The command line's refusal on standard error, as the API words it: the
 * line without the program's name and the newline. */
static text cli_refusal(const char *arguments)
{
    /* The command really runs here, with its effects on the work folder. Callers that only want
       the words still have to prepare the files first, and to copy them afresh if they may have
       changed. */
    text err = run(2, arguments);
    text out = {0};
    const char *prefix = "dravonis-cli: ";
    char *line = err.bytes;
    append(&out, "");
    /* Splits the output in place by putting a zero over each newline. The walk ends at the closing
       zero after a final newline, or at NULL when the last line had none. */
    while (line && *line) {
        char *end = strchr(line, '\n');
        if (end)
            *end = 0;
        /* The newline goes before each further line instead of after each one, so the result has
           no newline at its end, as the library's messages have none. */
        if (out.length > 0)
            append(&out, "\n");
        /* Only a line that starts with the program's name loses it, so continuation lines pass
           through whole: "dravonis-cli: x" becomes "x", and "y" stays "y". */
        append(&out, strncmp(line, prefix, strlen(prefix)) == 0 ? line + strlen(prefix) : line);
        line = end ? end + 1 : NULL;
    }
    free(err.bytes);
    return out;
}

/* Copies over whatever is at the target. The two names must be different files, because opening
   the target empties it before anything is read. A failure ends the program, as no case can mean
   anything without its input files. */
static void copy_file(const char *from, const char *to)
{
    FILE *in = fopen(from, "rb"), *out = fopen(to, "wb");
    char buffer[65536];
    size_t n;
    if (!in || !out)
        abort();
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        fwrite(buffer, 1, n, out);
    fclose(in);
    /* Buffered bytes may reach the disk only at the close, so a full disk can show up here for the
       first time. */
    if (fclose(out) != 0)
        abort();
}

/* Tells whether two files are equal in content and length. A file that cannot be opened counts as
   different, so a negated call alone does not show that both files were there. */
static int same_bytes(const char *a, const char *b)
{
    FILE *fa = fopen(a, "rb"), *fb = fopen(b, "rb");
    int same = fa && fb, ca, cb;
    while (same) {
        /* One byte of each is compared at a time, and the end of file takes part as a value: if
           one file is shorter, EOF meets a byte and the answer is 0. Both ending together leaves
           same at 1. */
        ca = getc(fa);
        cb = getc(fb);
        same = ca == cb;
        if (ca == EOF)
            break;
    }
    if (fa)
        fclose(fa);
    if (fb)
        fclose(fb);
    return same;
}

/* ---- A row as the command line prints it ------------------------------------ */

static void reasons_text(unsigned reasons, char *out, size_t size)
{
    /* The order of the table is the order of the words in a row, and rows are compared as exact
       text, so it has to follow the command line's order. EDC, P and Q together give
       "edc,ecc-p,ecc-q" whatever order the bits have. With all nine words and eight commas the
       text is 60 characters, well within the 128 bytes add_line gives it. */
    static const struct {
        unsigned bit;
        const char *word;
    } words[] = {
        {DRAVONIS_REASON_SYNC, "sync"},     {DRAVONIS_REASON_ADDRESS, "address"},
        {DRAVONIS_REASON_MODE, "mode"},     {DRAVONIS_REASON_SUBHEADER, "subheader"},
        {DRAVONIS_REASON_EDC, "edc"},       {DRAVONIS_REASON_ECC_P, "ecc-p"},
        {DRAVONIS_REASON_ECC_Q, "ecc-q"},   {DRAVONIS_REASON_RESERVED, "reserved"},
        {DRAVONIS_REASON_MISSING, "missing"},
    };
    size_t i;
    /* strncat adds after an existing string, so the buffer has to start as an empty one. */
    out[0] = 0;
    for (i = 0; i < sizeof words / sizeof words[0]; ++i)
        if (reasons & words[i].bit) {
            /* A comma goes in only when a word is there already, so the list neither starts nor
               ends with one. */
            if (out[0])
                strncat(out, ",", size - strlen(out) - 1);
            /* The bound of strncat does not count the closing zero it adds, which is why one more
               byte is taken off the space left. */
            strncat(out, words[i].word, size - strlen(out) - 1);
        }
}

/* Each word brings its own leading space. A plain scan row has no outcome and gets the empty text,
   so no double gap appears in front of the place. */
static const char *outcome_word(int outcome)
{
    switch (outcome) {
    case DRAVONIS_OUTCOME_REGENERATED: return " regenerated";
    case DRAVONIS_OUTCOME_CORRECTED: return " corrected";
    case DRAVONIS_OUTCOME_LEFT: return " left";
    case DRAVONIS_OUTCOME_FAILED: return " failed";
    default: return "";
    }
}

/* Writes where a sector lies, again with a leading space: a file as its bare path, other areas in
   brackets, and nothing at all when the area is unknown. A directory sector of /DATA reads "
   [directory /DATA]". */
static void place_text(const dravonis_sector *s, char *out, size_t size)
{
    /* Still NULL only in the two cases that return on their own; each of the others sets it before
       it is printed below the switch. */
    const char *word = NULL;
    switch (s->area) {
    case DRAVONIS_AREA_UNKNOWN: out[0] = 0; return;
    case DRAVONIS_AREA_FILE: snprintf(out, size, " %s", s->path); return;
    case DRAVONIS_AREA_NONE: word = "no file"; break;
    case DRAVONIS_AREA_SYSTEM_AREA: word = "system area"; break;
    case DRAVONIS_AREA_VOLUME_DESCRIPTOR: word = "volume descriptor"; break;
    case DRAVONIS_AREA_PATH_TABLE: word = "path table"; break;
    case DRAVONIS_AREA_DIRECTORY: word = "directory"; break;
    case DRAVONIS_AREA_EXTENDED_ATTRIBUTES: word = "extended attributes"; break;
    case DRAVONIS_AREA_JOLIET_PATH_TABLE: word = "joliet path table"; break;
    case DRAVONIS_AREA_JOLIET_DIRECTORY: word = "joliet directory"; break;
    case DRAVONIS_AREA_ROCK_RIDGE: word = "rock ridge"; break;
    default: word = "?"; break;
    }
    /* Areas other than files may come with or without a path, and the path is printed only when
       there is one. */
    if (s->path)
        snprintf(out, size, " [%s %s]", word, s->path);
    else
        snprintf(out, size, " [%s]", word);
}

/* The on_sector callback that rebuilds a row as the command line prints it and adds it to the text
   in context. CHECK_TEXT compares the sum of these rows with the command's output, so spacing and
   order of the parts count. It returns 0 to let the walk go on. */
static int add_line(void *context, const dravonis_sector *s)
{
    char reasons[128], place[1100], diagnosis[32], line[1400];
    /* Only a correctable sector carries a number, the bytes that the parity would change. Among
       the others, ambiguous matters only once the diagnosis is not CODES. */
    if (s->diagnosis == DRAVONIS_DIAGNOSIS_CORRECTABLE)
        snprintf(diagnosis, sizeof diagnosis, "correctable:%d", s->corrected_bytes);
    else
        snprintf(diagnosis, sizeof diagnosis, "%s", s->diagnosis == DRAVONIS_DIAGNOSIS_CODES ? "codes"
                                                    : s->ambiguous                         ? "data (ambiguous)"
                                                                                           : "data");
    reasons_text(s->reasons, reasons, sizeof reasons);
    place_text(s, place, sizeof place);
    /* An address is turned into minutes, seconds and frames with 75 frames a second and 4500 a
       minute. Address 10060 gives 10060 / 4500 = 2, then 134 % 60 = 14, then 10060 % 75 = 10, so
       the row starts "10060 02:14:10". */
    snprintf(line, sizeof line, "%u %02u:%02u:%02u %s %s%s%s\n", (unsigned)s->address, (unsigned)(s->address / 4500),
             (unsigned)(s->address / 75 % 60), (unsigned)(s->address % 75), reasons, diagnosis,
             outcome_word(s->outcome), place);
    append((text *)context, line);
    return 0;
}

/* ---- Sectors ---------------------------------------------------------------- */

static void test_sectors(void)
{
    /* original holds what the buffer should be after the next correction or refusal. It is taken
       anew whenever a step changes the sector on purpose. */
    uint8_t sector[DRAVONIS_SECTOR_SIZE], original[DRAVONIS_SECTOR_SIZE];
    /* The library reads size to learn which struct the caller knows, and refuses sizes it does not
       know, so each sized struct in these cases is set up this way before a call. */
    dravonis_check check = {.size = sizeof check};
    /* Starts at -1, a count that no correction can give, so a call that leaves it alone is
       noticed. */
    int changed = -1, i;
    for (i = 0; i < DRAVONIS_SECTOR_SIZE; ++i)
        sector[i] = (uint8_t)(i * 7 + 3);
    memset(sector + 16, 0, 8); /* a Form 1 subheader, both copies */
    /* Sync, header, EDC and parity are made for address 1000, which is why the checks below pass
       the same address unless they want a mismatch. */
    CHECK(dravonis_sector_build(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000) == DRAVONIS_OK);
    memcpy(original, sector, sizeof sector);
    CHECK(dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000, &check) == DRAVONIS_OK);
    /* A sound sector is examined but not listed: listed is kept for sectors with something wrong. */
    CHECK(!check.listed && check.sector_class == DRAVONIS_CLASS_EXAMINED);

    /* One data byte wrong: the EDC and both parities disagree, and the parity gives the byte back. */
    sector[500] ^= 0x5A;
    /* The return value says that the check could be made, not that the sector is sound. Damage is
       told through the struct, so the result is OK here too. */
    CHECK(dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000, &check) == DRAVONIS_OK);
    /* Offset 500 lies in the user data, which runs from 24 to 2071 in a Form 1 sector. A single
       wrong byte there is within reach of the parity, hence exactly one corrected byte. */
    CHECK(check.listed && check.diagnosis == DRAVONIS_DIAGNOSIS_CORRECTABLE && check.corrected_bytes == 1);
    CHECK(check.reasons == (DRAVONIS_REASON_EDC | DRAVONIS_REASON_ECC_P | DRAVONIS_REASON_ECC_Q));
    /* Corrects the buffer in place and reports how many bytes it changed. */
    CHECK(dravonis_sector_correct(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000, &changed) == DRAVONIS_OK);
    CHECK(changed == 1 && memcmp(sector, original, sizeof sector) == 0);

    /* Checked at another address: the header is what differs, and the data is intact. */
    CHECK(dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1001, &check) == DRAVONIS_OK);
    /* Address 1000 is 00:13:25 and 1001 is 00:13:26, so only the header disagrees. In Mode 2 Form
       1 neither the EDC nor the parity depends on the address, so no other reason joins it. */
    CHECK(check.listed && check.reasons == DRAVONIS_REASON_ADDRESS && check.diagnosis == DRAVONIS_DIAGNOSIS_CODES);

    /* Damage beyond the code: no correction, and the buffer is left as it was. */
    memset(sector + 100, 0xEE, 600);
    /* The copy is now of the damaged sector, because what is tested is that a refused correction
       changes nothing. The bytes of a P word lie 86 apart, so a run of 600 puts six or seven of
       them in each word, far more than the single wrong byte that a word can locate by itself. */
    memcpy(original, sector, sizeof sector);
    CHECK(dravonis_sector_correct(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000, &changed) ==
          DRAVONIS_ERR_NOT_CORRECTABLE);
    CHECK(memcmp(sector, original, sizeof sector) == 0);

    /* A filled sector is missing, never corrected; a Form 2 sector is no Form 1 sector. */
    memset(sector, 0x00, sizeof sector);
    CHECK(dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000, &check) == DRAVONIS_OK);
    CHECK(check.listed && check.reasons == DRAVONIS_REASON_MISSING && check.sector_class == DRAVONIS_CLASS_MISSING);
    /* The count of changed bytes is optional, so NULL is passed here. */
    CHECK(dravonis_sector_correct(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000, NULL) ==
          DRAVONIS_ERR_NOT_CORRECTABLE);
    /* Bytes 18 and 22 are the submode in the two copies of the subheader, and bit 0x20 marks Form
       2. Both have to be set alike, or the copies would contradict each other. */
    sector[18] = sector[22] = 0x20;
    CHECK(dravonis_sector_build(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM2, 1000) == DRAVONIS_OK);
    /* Asking about a Form 2 sector as Form 1 is no error: the subheader decides, and the answer
       comes back as the class. */
    CHECK(dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000, &check) == DRAVONIS_OK);
    CHECK(!check.listed && check.sector_class == DRAVONIS_CLASS_FORM2);

    /* A Form 2 sector's subheader copy damaged, its EDC confirming the other: listed, and corrected in that byte. */
    memcpy(original, sector, sizeof sector);
    /* Byte 21 is the second copy's counterpart of byte 17. The submode bytes are left alone, so
       both copies still say Form 2. */
    sector[21] ^= 0x01;
    CHECK(dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000, &check) == DRAVONIS_OK);
    CHECK(check.listed && check.sector_class == DRAVONIS_CLASS_FORM2 && check.reasons == DRAVONIS_REASON_SUBHEADER);
    CHECK(check.diagnosis == DRAVONIS_DIAGNOSIS_CORRECTABLE && check.corrected_bytes == 1);
    CHECK(dravonis_sector_correct(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000, &changed) == DRAVONIS_OK);
    CHECK(changed == 1 && memcmp(sector, original, sizeof sector) == 0);

    /* Bad arguments touch nothing. */
    CHECK(dravonis_sector_build(sector, 2351, DRAVONIS_KIND_MODE1, 1000) == DRAVONIS_ERR_ARGUMENT);
    /* The message names the size that was expected, so a caller who passes 2351 can see what is
       wrong. */
    CHECK(strstr(dravonis_last_message(), "2352") != NULL);
    CHECK(dravonis_sector_build(sector, sizeof sector, (dravonis_kind)5, 1000) == DRAVONIS_ERR_ARGUMENT);
    /* Form 2 is a kind that build accepts, as above, but check does not take it as the kind to
       test against. */
    CHECK(dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM2, 1000, &check) ==
          DRAVONIS_ERR_ARGUMENT);
    CHECK(dravonis_sector_check(NULL, sizeof sector, DRAVONIS_KIND_MODE1, 1000, &check) == DRAVONIS_ERR_ARGUMENT);
    CHECK(dravonis_sector_build(sector, sizeof sector, DRAVONIS_KIND_MODE1, 1000) == DRAVONIS_OK);
    /* A call that succeeds clears the message, so text from an earlier failure is not mistaken for
       news of the last call. */
    CHECK(dravonis_last_message()[0] == 0);
}

/* ---- Scans: the command line's rows and counts -------------------------------- */

typedef struct scan_case {
    /* Given relative to the work folder. It is used both for path_of and in the command's
       arguments. */
    const char *image;
    /* The expected numbers hang together. codes, correctable and data add up to listed, 10 + 2 + 0
       = 12 for a.bin, and examined plus not_examined is the size of the image, 2978 + 22 = 3000
       and 178 + 22 = 200. The 22 not examined are addresses 150 to 171. */
    uint64_t examined, listed, codes, correctable, data, form1, form2_edc_correct, mode1, not_examined;
    /* 1 when the scan is to report a file system on the disc, otherwise 0. */
    int file_system;
} scan_case;

/* Scans each sample image through the library and checks three things against each other: the
   summary with the table, the rows with the command line's output, and the rows of a second scan
   limited to one thread with the first. */
static void test_scans(void)
{
    /* The counts of the command line's summaries of the two samples. */
    static const scan_case cases[] = {
        {"a.bin", 2978, 12, 10, 2, 0, 1676, 1054, 231, 22, 0},
        {"iso.cue", 178, 6, 5, 1, 0, 148, 30, 0, 22, 1},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const scan_case *c = &cases[i];
        dravonis_disc *disc = NULL;
        dravonis_scan_summary s = {.size = sizeof s};
        text lines = {0}, expected;
        char arguments[1200];
        /* The members are the sector callback, the progress callback and the context that both are
           handed. The context is filled in on the next line. */
        dravonis_callbacks callbacks = {add_line, NULL, NULL};
        callbacks.context = &lines;
        append(&lines, "");
        CHECK(dravonis_disc_open(path_of(c->image), DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
        /* Without a disc the rest of the round has nothing to work on. The failed open has been
           counted by the check above. */
        if (!disc)
            continue;
        CHECK(dravonis_disc_scan(disc, 0, &callbacks, &s) == DRAVONIS_OK);
        CHECK(s.examined == c->examined && s.listed == c->listed && s.codes == c->codes);
        CHECK(s.correctable == c->correctable && s.data == c->data && s.form1 == c->form1);
        CHECK(s.form2_edc_correct == c->form2_edc_correct && s.mode1 == c->mode1);
        /* Exactly one of the sectors before address 172 is damaged in either sample. It is counted
           here but must not appear among the rows. */
        CHECK(s.not_examined == c->not_examined && s.not_examined_damaged == 1 && s.file_system == c->file_system);
        snprintf(arguments, sizeof arguments, "scan '%s'", c->image);
        /* The command scans the same image in its own process, which is possible while disc is
           still open because both open it for reading only. */
        expected = run(1, arguments);
        CHECK_TEXT(lines.bytes, expected.bytes);
        /* On one thread, the same rows. */
        lines.length = 0;
        /* Both resets are needed: length tells append where to write, and the zero byte makes the
           string itself empty. The memory is kept for the second scan. */
        lines.bytes[0] = 0;
        /* The summary is optional. Equal text here also shows that the order of the rows does not
           depend on the number of threads. */
        CHECK(dravonis_disc_scan(disc, 1, &callbacks, NULL) == DRAVONIS_OK);
        CHECK_TEXT(lines.bytes, expected.bytes);
        dravonis_disc_close(disc);
        free(lines.bytes);
        free(expected.bytes);
    }
}

/* ---- Files ------------------------------------------------------------------- */

static int add_file(void *context, const dravonis_file *f)
{
    /* One line for a file: path, first address, size, kind, then the counts of its damaged sectors
       as codes/correctable/data/missing. */
    char line[1200];
    snprintf(line, sizeof line, "%s %u %llu %d %llu/%llu/%llu/%llu\n", f->path, (unsigned)f->address,
             (unsigned long long)f->size, f->kind, (unsigned long long)f->codes, (unsigned long long)f->correctable,
             (unsigned long long)f->data, (unsigned long long)f->missing);
    append((text *)context, line);
    return 0;
}

/* Lists the files of the ISO sample and compares them with fixed text, then asks two images that
   have no usable file system and wants the command line's words for why. */
static void test_files(void)
{
    dravonis_disc *disc = NULL;
    text files = {0};
    append(&files, "");
    CHECK(dravonis_disc_open(path_of("iso.cue"), DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    /* The addresses follow from the sizes at 2048 bytes a sector. README.TXT takes two sectors
       from 174, so LEVEL1.BIN starts at 176; its 81420 bytes take 40, so LEVEL2.BIN starts at 216;
       that one takes 12, so the stream starts at 228. The stream's size is 30 * 2048 = 61440, as
       its directory record counts it. Folders are listed level by level, so the contents of /DATA
       come last. */
    CHECK(dravonis_disc_files(disc, 0, NULL, add_file, &files) == DRAVONIS_OK);
    /* The command line's `files iso.cue`. */
    CHECK_TEXT(files.bytes, "/ 172 2048 0 1/0/0/0\n"
                            "/DATA 173 2048 0 0/0/0/0\n"
                            "/README.TXT 174 3000 1 1/0/0/0\n"
                            "/STREAM.XA 228 61440 2 0/1/0/0\n"
                            "/DATA/LEVEL1.BIN 176 81420 1 1/0/0/0\n"
                            "/DATA/LEVEL2.BIN 216 24576 1 1/0/0/0\n");
    dravonis_disc_close(disc);
    disc = NULL;

    {
        /* The image is opened by its bare name below, not through path_of, because messages start
           with the name as it was given, and the command is given "a.bin" too. */
        text words = cli_refusal("files a.bin");
        CHECK(dravonis_disc_open("a.bin", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
        CHECK(dravonis_disc_files(disc, 0, NULL, add_file, &files) == DRAVONIS_ERR_NO_FILE_SYSTEM);
        CHECK_TEXT(dravonis_last_message(), words.bytes);
        free(words.bytes);
    }
    dravonis_disc_close(disc);
    disc = NULL;

    /* The root directory's sector zeroed: no file system, and why, in the command line's words. */
    {
        /* A whole sector of zeros, which the library takes for a missing one. */
        static const uint8_t zeros[2352];
        FILE *f;
        text words;
        uint64_t needed = 0;
        /* The damage goes into a copy, as iso.bin is the reference for the rest of the case. */
        copy_file("iso.bin", "rootless.bin");
        f = fopen("rootless.bin", "r+b");
        /* The image begins at address 150, so the root directory at 172 lies 22 sectors in, at
           byte 51744. Mode "r+b" changes that sector and keeps the rest of the file. */
        CHECK(f && fseek(f, (172 - 150) * 2352L, SEEK_SET) == 0 && fwrite(zeros, 1, sizeof zeros, f) == sizeof zeros);
        if (f)
            fclose(f);
        words = cli_refusal("files rootless.bin");
        /* Pins the reason itself, so that the library and the command line cannot agree on a
           different one unnoticed. */
        CHECK(strstr(words.bytes, "no file system found: sector 172 cannot be read as data") != NULL);
        CHECK(dravonis_disc_open("rootless.bin", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
        CHECK(dravonis_disc_files(disc, 0, NULL, add_file, &files) == DRAVONIS_ERR_NO_FILE_SYSTEM);
        CHECK_TEXT(dravonis_last_message(), words.bytes);
        free(words.bytes);
        /* Extraction fails for the same cause but is asked through another command, so its words
           are fetched separately. The disc may stay open meanwhile, as it is open for reading
           only. */
        words = cli_refusal("extract rootless.bin rootless_out /README.TXT");
        CHECK(dravonis_disc_extract(disc, "/README.TXT", 0, NULL, 0, &needed, NULL, NULL) ==
              DRAVONIS_ERR_NO_FILE_SYSTEM);
        CHECK_TEXT(dravonis_last_message(), words.bytes);
        free(words.bytes);
    }
    dravonis_disc_close(disc);
    free(files.bytes);
}

/* ---- A file's bytes, and replacing a file ------------------------------------- */

/* The whole of a file, malloc'd (NULL when it cannot be read). */
static uint8_t *read_all(const char *path, size_t *size)
{
    /* The file is opened in binary mode and its length found by seeking to the end and back, so
       this works for regular files, not for pipes. */
    FILE *in = fopen(path, "rb");
    uint8_t *bytes = NULL;
    long n;
    *size = 0;
    if (!in)
        return NULL;
    /* The steps depend on each other from left to right, and size is set only when the last one
       has read the full length. The extra byte asked of malloc keeps the request above zero, so
       that an empty file does not look like a failure. */
    if (fseek(in, 0, SEEK_END) == 0 && (n = ftell(in)) >= 0 && fseek(in, 0, SEEK_SET) == 0 &&
        (bytes = malloc((size_t)n + 1)) != NULL && fread(bytes, 1, (size_t)n, in) == (size_t)n)
        *size = (size_t)n;
    fclose(in);
    return bytes;
}

/* Creates the file or replaces its contents. It ends the program on failure, the close included,
   because the cases take their input files for granted. */
static void write_all(const char *path, const uint8_t *bytes, size_t size)
{
    FILE *out = fopen(path, "wb");
    if (!out || fwrite(bytes, 1, size, out) != size || fclose(out) != 0)
        abort();
}

/* The text without its last line (the command line's closing summary). */
static void drop_last_line(text *t)
{
    char *end;
    /* The newline that ends the last line is removed first; otherwise the search below would find
       that one and drop nothing but an empty line. */
    if (t->length > 0 && t->bytes[t->length - 1] == '\n')
        t->bytes[--t->length] = 0;
    /* "a\nb" becomes "a", and a single line becomes the empty text because no newline is found.
       The bytes must not be NULL, which cli_refusal sees to. */
    end = strrchr(t->bytes, '\n');
    t->length = end ? (size_t)(end - t->bytes) : 0;
    t->bytes[t->length] = 0;
}

/* A progress callback that asks for a stop whenever it is called, by returning 1. The int in
   context counts only questions of the extract phase, so a case can show that extraction did ask;
   in other phases the count stays as it was. */
static int stop_at_once(void *context, int phase, uint64_t done, uint64_t total)
{
    (void)done;
    (void)total;
    if (phase == DRAVONIS_PHASE_EXTRACT)
        ++*(int *)context;
    return 1;
}

/* Opens by the bare name, relying on the process being in the work folder, so that messages begin
   with "iso.cue" like the command line's. The caller closes the disc; it is NULL if the open
   failed, which has then been counted. */
static dravonis_disc *open_iso_cue(void)
{
    dravonis_disc *disc = NULL;
    CHECK(dravonis_disc_open("iso.cue", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    return disc;
}

/* Takes four files in cooked and raw form, eight rounds in all. In each the command line extracts
   first, and its file and its words are what the two extraction calls of the library have to
   match. */
static void test_extract_each_file_in_each_form(void)
{
    static const char *const files[] = {"/README.TXT", "/STREAM.XA", "/DATA/LEVEL1.BIN", "/DATA/LEVEL2.BIN"};
    dravonis_disc *disc = open_iso_cue();
    size_t f;
    int raw, unrestored = 0;
    /* Each file in each form, against `extract iso.cue DIR PATH [--raw]`: the same bytes in the buffer and in the
     * file, and the command line's account of what could not be restored as the message. */
    for (raw = 0; raw <= 1; ++raw)
        for (f = 0; f < sizeof files / sizeof files[0]; ++f) {
            char arguments[300], folder[64], oracle[1200], mine[64];
            text notes;
            uint8_t *want, *buffer;
            size_t want_size;
            uint64_t needed = 0;
            dravonis_extract_report report = {.size = sizeof report};
            dravonis_result expected, result;
            /* A folder for each round, such as cli_extract_1_0 for the raw form of the first file,
               because the command refuses to write over a file that exists. */
            snprintf(folder, sizeof folder, "cli_extract_%d_%d", raw, (int)f);
            snprintf(arguments, sizeof arguments, "extract iso.cue %s %s%s", folder, files[f], raw ? " --raw" : "");
            /* This one call does two jobs: it writes the file that serves as the reference and
               gives the notes on sectors that could not be restored. */
            notes = cli_refusal(arguments);
            drop_last_line(&notes);
            /* What is left after the closing summary line is the list of complaints, so an empty
               rest means that the file came out whole. The wanted result follows from that and is
               not fixed in a table. */
            expected = notes.length > 0 ? DRAVONIS_ERR_UNRESTORED : DRAVONIS_OK;
            unrestored += expected == DRAVONIS_ERR_UNRESTORED;
            /* The paths in the table start with a slash, so none is put between the folder and the
               path. */
            snprintf(oracle, sizeof oracle, "%s/%s%s", work, folder, files[f]);
            want = read_all(oracle, &want_size);
            CHECK(want != NULL);

            /* With no buffer and a size of 0 the call only tells how many bytes are needed. It is
               wanted as OK whatever the result of the full extraction is going to be. */
            CHECK(dravonis_disc_extract(disc, files[f], raw, NULL, 0, &needed, NULL, &report) == DRAVONIS_OK);
            CHECK(needed == want_size);
            buffer = malloc(needed + 1);
            /* needed serves twice, as the room on offer and as the place for the size. One byte
               more is allocated than is offered, so malloc is not asked for zero. */
            result = dravonis_disc_extract(disc, files[f], raw, buffer, needed, &needed, NULL, &report);
            CHECK(result == expected);
            CHECK_TEXT(dravonis_last_message(), notes.bytes);
            CHECK(report.bytes == want_size && want && memcmp(buffer, want, want_size) == 0);
            /* The count of troubles and the result have to say the same: there is trouble in the
               report exactly when the result is UNRESTORED. */
            CHECK((report.trouble_count > 0) == (expected == DRAVONIS_ERR_UNRESTORED));
            if (report.trouble_count > 0)
                CHECK(report.first_trouble.kind == DRAVONIS_TROUBLE_UNRESTORABLE &&
                      report.first_trouble.end_byte > report.first_trouble.first_byte &&
                      report.first_trouble.first_address > 0);

            snprintf(mine, sizeof mine, "api_extract_%d_%d", raw, (int)f);
            /* The second way out, to a file under a name not used before, so force can stay 0.
               Result, message and bytes are checked against the same reference. */
            result = dravonis_disc_extract_to_file(disc, files[f], raw, mine, 0, NULL, &report);
            CHECK(result == expected);
            CHECK_TEXT(dravonis_last_message(), notes.bytes);
            CHECK(same_bytes(mine, oracle));
            free(buffer);
            free(want);
            free(notes.bytes);
        }
    /* Every sector of the sample's files is restored: the stream's damaged subheader copy as its EDC confirms the
     * other, in either form. */
    CHECK(unrestored == 0);
    dravonis_disc_close(disc);
}

/* Named as extract takes a path: any case, with its version. */
static void test_extract_path_as_extract_takes_it(void)
{
    dravonis_disc *disc = open_iso_cue();
    uint64_t needed = 0, again = 0;
    CHECK(dravonis_disc_extract(disc, "/DATA/LEVEL1.BIN", 0, NULL, 0, &needed, NULL, NULL) == DRAVONIS_OK);
    /* Lower case, no leading slash and the version suffix at once. The equal size shows that it is
       the same file, as the sizes of the sample's files all differ. */
    CHECK(dravonis_disc_extract(disc, "data/level1.bin;1", 0, NULL, 0, &again, NULL, NULL) == DRAVONIS_OK);
    CHECK(needed == 81420 && again == needed);
    dravonis_disc_close(disc);
}

/* A buffer one byte short: refused, untouched, with the size it needs. */
static void test_extract_short_buffer(void)
{
    dravonis_disc *disc = open_iso_cue();
    /* As large as the file, though one byte less is offered below. If the call wrote the full file
       regardless, it would still land inside this array and be seen as a changed pattern. */
    uint8_t buffer[3000];
    uint64_t needed = 0;
    size_t i;
    int untouched = 1;
    memset(buffer, 0xCC, sizeof buffer);
    CHECK(dravonis_disc_extract(disc, "/README.TXT", 0, buffer, 2999, &needed, NULL, NULL) ==
          DRAVONIS_ERR_ARGUMENT);
    /* The size is given even with a refusal, so a caller can allocate and ask again. */
    CHECK(needed == 3000);
    for (i = 0; i < sizeof buffer; ++i)
        untouched = untouched && buffer[i] == 0xCC;
    CHECK(untouched);
    /* With neither a buffer nor a place for the size there would be nothing to hand back, so that
       is an argument error. */
    CHECK(dravonis_disc_extract(disc, "/README.TXT", 0, NULL, 0, NULL, NULL, NULL) == DRAVONIS_ERR_ARGUMENT);
    /* The form is 0 or 1; other numbers are refused, not taken as "raw" for being non-zero. */
    CHECK(dravonis_disc_extract(disc, "/README.TXT", 7, NULL, 0, &needed, NULL, NULL) == DRAVONIS_ERR_ARGUMENT);
    dravonis_disc_close(disc);
}

/* An unknown path and a directory. */
static void test_extract_unknown_path_and_directory(void)
{
    dravonis_disc *disc = open_iso_cue();
    text words = cli_refusal("extract iso.cue cli_unknown /NOPE.TXT");
    /* Starts at 1 so that the check for 0 below proves that the call set it. */
    uint64_t needed = 1;
    drop_last_line(&words);
    /* The name is looked up even when only the size is asked for, so an unknown path fails at this
       first step. */
    CHECK(dravonis_disc_extract(disc, "/NOPE.TXT", 0, NULL, 0, &needed, NULL, NULL) == DRAVONIS_ERR_NOT_FOUND);
    CHECK_TEXT(dravonis_last_message(), words.bytes);
    CHECK(needed == 0);
    CHECK(dravonis_disc_extract_to_file(disc, "/NOPE.TXT", 0, "api_unknown", 0, NULL, NULL) ==
          DRAVONIS_ERR_NOT_FOUND);
    CHECK_TEXT(dravonis_last_message(), words.bytes);
    /* The failed extraction to a file must not leave an empty file behind. */
    CHECK(access("api_unknown", F_OK) != 0);
    /* A directory exists, so the result is an argument error and not NOT_FOUND. */
    CHECK(dravonis_disc_extract(disc, "/DATA", 0, NULL, 0, &needed, NULL, NULL) == DRAVONIS_ERR_ARGUMENT);
    CHECK_TEXT(dravonis_last_message(), "iso.cue: /DATA is a directory, not a file");
    free(words.bytes);
    dravonis_disc_close(disc);
}

/* An existing file is refused in extract's words, and written over with force; a link never, nor the image. */
static void test_extract_existing_targets(void)
{
    dravonis_disc *disc = open_iso_cue();
    /* Runs for its effect: it puts cli_twice/README.TXT in place. The words are dropped and the
       same command is run again below, this time to be refused because the file is there. */
    text words = run(2, "extract iso.cue cli_twice /README.TXT");
    size_t kept_size;
    uint8_t *kept;
    free(words.bytes);
    words = cli_refusal("extract iso.cue cli_twice /README.TXT");
    drop_last_line(&words);
    write_all("exists.txt", (const uint8_t *)"keep", 4);
    CHECK(mkdir("cli_twice_api", 0755) == 0 || errno == EEXIST);
    /* Four bytes of "keep" stand where the file would go, so an overwritten target is easy to tell
       from one left alone. */
    copy_file("exists.txt", "cli_twice_api/README.TXT");
    /* The same target named the same way: cli_twice/README.TXT. */
    CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "cli_twice/README.TXT", 0, NULL, NULL) ==
          DRAVONIS_ERR_REFUSED);
    CHECK_TEXT(dravonis_last_message(), words.bytes);
    /* The result alone would not show whether the target was touched before the refusal, so its
       bytes are compared afterwards. */
    CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "cli_twice_api/README.TXT", 0, NULL, NULL) ==
          DRAVONIS_ERR_REFUSED);
    CHECK(same_bytes("cli_twice_api/README.TXT", "exists.txt"));
    /* The same call with force set to 1 succeeds, and the file equals the one that the command
       line extracted. */
    CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "cli_twice_api/README.TXT", 1, NULL, NULL) ==
          DRAVONIS_OK);
    CHECK(same_bytes("cli_twice_api/README.TXT", "cli_twice/README.TXT"));
    /* The link points at a file with known contents. With force set, the refusal must come from
       the link itself, and the contents are read back to show that nothing was written through it. */
    CHECK(symlink("exists.txt", "link.txt") == 0);
    CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "link.txt", 1, NULL, NULL) == DRAVONIS_ERR_REFUSED);
    CHECK_TEXT(dravonis_last_message(), "link.txt: a symbolic link is there (never followed, nor overwritten)");
    kept = read_all("exists.txt", &kept_size);
    CHECK(kept && kept_size == 4 && memcmp(kept, "keep", 4) == 0);
    free(kept);
    copy_file("iso.bin", "iso_before.bin");
    /* The disc was opened through iso.cue, yet the target is the image file that the sheet names.
       Writing there would destroy the source while it is being read, so force does not help. */
    CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "iso.bin", 1, NULL, NULL) == DRAVONIS_ERR_REFUSED);
    CHECK_TEXT(dravonis_last_message(), "iso.bin: it is the image being read");
    CHECK(same_bytes("iso.bin", "iso_before.bin"));
    /* A folder that does not exist is a failure to open, not a refusal, as there is nothing there
       to protect. */
    CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "no_folder/x", 0, NULL, NULL) == DRAVONIS_ERR_OPEN);
    free(words.bytes);
    dravonis_disc_close(disc);
}

/* A stop from the progress callback: nothing handed over as a file, no file left. */
static void test_extract_stops(void)
{
    dravonis_disc *disc = open_iso_cue();
    uint8_t buffer[3000];
    /* Shared by both calls below, and counts their questions together. */
    int asked = 0;
    dravonis_callbacks stop = {NULL, stop_at_once, NULL};
    stop.context = &asked;
    /* The size is not asked for here. That is allowed because a buffer is given. */
    CHECK(dravonis_disc_extract(disc, "/README.TXT", 0, buffer, sizeof buffer, NULL, &stop, NULL) ==
          DRAVONIS_ERR_STOPPED);
    CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "api_stopped", 0, &stop, NULL) ==
          DRAVONIS_ERR_STOPPED);
    /* Two calls were made and each has to ask at least once before it can be stopped, hence two or
       more. The file must not exist under its final name. */
    CHECK(asked >= 2 && access("api_stopped", F_OK) != 0);
    dravonis_disc_close(disc);
}

/* What may stand where a file is written, against the command line's extract of the same target: a file of the
 * image reached by another name (the cue sheet, the audio track's file), a hard link to a file elsewhere, a FIFO and
 * a device node are refused with force, in the same words, and keep what they are. */
typedef int (*make_target_fn)(const char *at);
/* The makers return 1 when the thing now stands at the given name and 0 when it could not be made.
   A hard link has a name of its own but the same inode, so comparing paths would not reveal that
   it is a file of the image. */
static int hard_link_cue(const char *at) { return link("targets.cue", at) == 0; }
static int hard_link_audio(const char *at) { return link("audio2.bin", at) == 0; }
/* This link leads to a file that has nothing to do with the image. It is a regular file, so only
   its link count gives away that writing here would change a file known by another name too. */
static int hard_link_elsewhere(const char *at) { return link("victim.txt", at) == 0; }
/* Opening a FIFO for writing blocks until a reader comes, so a target that was opened before its
   kind was looked at would hang the case. */
static int make_fifo(const char *at) { return mkfifo(at, 0600) == 0; }
/* Character device 1, 3 is /dev/null on Linux. Making a node takes root rights, so other users get
   0 and the row is skipped. */
static int make_device(const char *at) { return geteuid() == 0 && mknod(at, S_IFCHR | 0600, makedev(1, 3)) == 0; }

/* For each special target the command line is asked first, with --force, and then the library with
   force set to 1. Both have to refuse in the same words and leave the target as it is. */
static void test_targets(void)
{
    static const struct {
        const char *folder;
        make_target_fn make;
    } cases[] = {{"t_cue", hard_link_cue},   {"t_audio", hard_link_audio}, {"t_elsewhere", hard_link_elsewhere},
                 {"t_fifo", make_fifo},      {"t_device", make_device}};
    /* Two tracks in two files, so the image consists of three: the sheet, iso.bin and audio2.bin.
       The writes below leave out the closing zero of this array with sizeof cue - 1. */
    static const char cue[] = "FILE \"iso.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                              "FILE \"audio2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    /* Ten sectors of audio with a pattern that is easy to make. Track 2 only has to exist, so that
       its file belongs to the image. */
    static uint8_t audio[10 * DRAVONIS_SECTOR_SIZE];
    dravonis_disc *disc = NULL;
    size_t i;
    for (i = 0; i < sizeof audio; ++i)
        audio[i] = (uint8_t)(i * 7 + 1);
    write_all("targets.cue", (const uint8_t *)cue, sizeof cue - 1);
    write_all("audio2.bin", audio, sizeof audio);
    write_all("victim.txt", (const uint8_t *)"keep", 4);
    copy_file("targets.cue", "targets_before.cue");
    copy_file("audio2.bin", "audio2_before.bin");
    CHECK(dravonis_disc_open("targets.cue", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char target[100], arguments[200];
        struct stat before, after;
        text words;
        /* The folder must be new. It is made before the target, since the command line writes to
           README.TXT below it. */
        CHECK(mkdir(cases[i].folder, 0755) == 0);
        snprintf(target, sizeof target, "%s/README.TXT", cases[i].folder);
        if (!cases[i].make(target)) {
            printf("skipped (needs root): %s\n", cases[i].folder);
            continue;
        }
        /* lstat describes what stands at the name itself and would not follow a link there. Inode
           and mode are compared again after the refusals. */
        CHECK(lstat(target, &before) == 0);
        snprintf(arguments, sizeof arguments, "extract targets.cue %s /README.TXT --force", cases[i].folder);
        words = cli_refusal(arguments);
        drop_last_line(&words);
        /* Makes sure that the line left is about the target; an empty text on both sides would
           compare equal as well. */
        CHECK(strstr(words.bytes, "README.TXT: ") != NULL);
        CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, target, 1, NULL, NULL) == DRAVONIS_ERR_REFUSED);
        CHECK_TEXT(dravonis_last_message(), words.bytes);
        /* The same inode and mode show that the target was neither replaced by a new file nor
           changed in kind. */
        CHECK(lstat(target, &after) == 0 && after.st_ino == before.st_ino && after.st_mode == before.st_mode);
        free(words.bytes);
    }
    /* The files of the image under their own names. */
    CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "audio2.bin", 1, NULL, NULL) == DRAVONIS_ERR_REFUSED);
    CHECK_TEXT(dravonis_last_message(), "audio2.bin: it is the image being read");
    CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "targets.cue", 1, NULL, NULL) == DRAVONIS_ERR_REFUSED);
    CHECK_TEXT(dravonis_last_message(), "targets.cue: it is the image being read");
    CHECK(same_bytes("targets.cue", "targets_before.cue") && same_bytes("audio2.bin", "audio2_before.bin"));
    {
        size_t kept_size;
        uint8_t *kept = read_all("victim.txt", &kept_size);
        CHECK(kept && kept_size == 4 && memcmp(kept, "keep", 4) == 0);
        free(kept);
    }
    /* Refused calls must not leave a half-written file beside the target either. */
    CHECK(access("t_elsewhere/README.TXT.partial", F_OK) != 0 && access("audio2.bin.partial", F_OK) != 0);
    dravonis_disc_close(disc);
}

/* Makes a fresh copy of the ISO sample under the given name and opens it for writing. The copy is
   made first because a disc open for repair is locked. The caller closes the disc. */
static dravonis_disc *open_for_replace(const char *image)
{
    dravonis_disc *disc = NULL;
    copy_file("iso.bin", image);
    CHECK(dravonis_disc_open(image, DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    return disc;
}

/* Every line of after is a line of before. */
static int nothing_new(const text *before, const text *after)
{
    char line[2000];
    const char *at = after->bytes;
    /* Goes through after one line at a time. The empty text has no lines, so the answer for it is
       1. */
    while (*at) {
        const char *end = strchr(at, '\n');
        size_t n = end ? (size_t)(end - at) : strlen(at);
        if (n >= sizeof line - 1)
            return 0;
        /* The line is searched for with a newline on either side, so it matches only a whole line
           of before. Without them a row for address 173 would also be found inside a row for 1173. */
        line[0] = '\n';
        memcpy(line + 1, at, n);
        line[n + 1] = '\n';
        line[n + 2] = 0;
        {
            /* A newline is put in front of before as well, since its first line has none and would
               otherwise not match. */
            text padded = {0};
            int found;
            append(&padded, "\n");
            append(&padded, before->bytes);
            found = strstr(padded.bytes, line) != NULL;
            free(padded.bytes);
            if (!found)
                return 0;
        }
        at = end ? end + 1 : at + n;
    }
    return 1;
}

/* Stops once `after` sectors are written. */
typedef struct replace_stop {
    /* Compared with done in the write phase: 0 stops at the first question of that phase, and 1
       lets one sector through. */
    uint64_t after;
    /* Counts the questions of all phases, not only those of the write phase. */
    int asked;
} replace_stop;

static int stop_when_written(void *context, int phase, uint64_t done, uint64_t total)
{
    replace_stop *stop = (replace_stop *)context;
    (void)total;
    ++stop->asked;
    /* Other phases get 0 and run on, so reading and planning are complete before the stop comes. */
    return phase == DRAVONIS_PHASE_WRITE && done >= stop->after;
}

/* The new bytes of the replace cases, in memory and as files: small.bin fits /README.TXT, big.bin does not. */
static uint8_t small[2500], big[5000];

/* Each case runs in a process and folder of its own, so a case that needs these bytes or files has
   to call this itself. The two patterns differ, so one cannot pass for the other. */
static void make_new_bytes(void)
{
    size_t i;
    for (i = 0; i < sizeof small; ++i)
        small[i] = (uint8_t)(i * 13 + 1);
    for (i = 0; i < sizeof big; ++i)
        big[i] = (uint8_t)(i * 7 + 5);
    write_all("small.bin", small, sizeof small);
    write_all("big.bin", big, sizeof big);
}

/* From a buffer, with a backup: the scan lists nothing new, the file reads back as given, and restore puts the
 * image back byte for byte. */
static void test_replace_from_buffer(void)
{
    /* The sample has damage of its own, so the scan after the replacement is compared with this
       one and is not expected to be empty. */
    text before = run(1, "scan iso.bin");
    make_new_bytes();
    dravonis_disc *disc = open_for_replace("replaced.bin");
    dravonis_replace_options o = {.size = sizeof o};
    dravonis_replace_summary s = {.size = sizeof s};
    uint8_t back[2500];
    uint64_t needed = 0;
    text after, restored;
    /* A backup that exists is refused, so the name has to be free. */
    remove("replaced.bak");
    /* The bytes stay the caller's: the struct only points at small, which therefore has to live
       through the call. */
    o.bytes = small;
    o.byte_count = sizeof small;
    o.backup_path = "replaced.bak";
    /* The path is given in lower case on purpose; the lookup does not depend on case. */
    CHECK(dravonis_disc_replace(disc, "/readme.txt", &o, NULL, &s) == DRAVONIS_OK);
    /* 2500 bytes take two sectors, 2048 and 452, just as the old 3000 did, so no sector is left
       over to be zeroed. The new size goes into the one directory sector that holds the record,
       which makes 2 + 0 + 1 = 3 written. */
    CHECK(s.old_size == 3000 && s.new_size == 2500 && s.data_sectors == 2 && s.zeroed_sectors == 0 &&
          s.directory_sectors == 1 && s.written == 3);
    /* After a replacement that wrote, the handle is spent: further work is refused until the image
       is opened again. */
    CHECK(dravonis_disc_extract(disc, "/README.TXT", 0, NULL, 0, &needed, NULL, NULL) == DRAVONIS_ERR_STATE);
    dravonis_disc_close(disc);
    after = run(1, "scan replaced.bin");
    CHECK(nothing_new(&before, &after));
    CHECK(dravonis_disc_open("replaced.bin", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    /* The buffer has exactly the new size. The call succeeding shows that the directory record now
       says 2500 and not 3000. */
    CHECK(dravonis_disc_extract(disc, "/README.TXT", 0, back, sizeof back, &needed, NULL, NULL) == DRAVONIS_OK);
    CHECK(needed == sizeof small && memcmp(back, small, sizeof small) == 0);
    dravonis_disc_close(disc);
    /* The command line restores from the library's backup, which also shows that both use the same
       backup format. The disc had to be closed first, as it is locked while open for repair. */
    restored = run(2, "restore replaced.bin replaced.bak");
    CHECK(same_bytes("replaced.bin", "iso.bin"));
    free(after.bytes);
    free(restored.bytes);
    free(before.bytes);
}

/* From a file: the image the command line's replace makes from the same file. */
static void test_replace_from_file(void)
{
    make_new_bytes();
    dravonis_disc *disc = open_for_replace("api_file.bin");
    dravonis_replace_options o = {.size = sizeof o};
    text cli_made;
    /* The command line works on a copy of its own, as the library's copy is already open for
       repair. */
    copy_file("iso.bin", "cli_file.bin");
    cli_made = run(2, "replace cli_file.bin /DATA/LEVEL2.BIN small.bin");
    /* Given as a path, so the library reads the file itself; bytes stays NULL, because only one of
       the two sources may be set. */
    o.input_path = "small.bin";
    CHECK(dravonis_disc_replace(disc, "/DATA/LEVEL2.BIN", &o, NULL, NULL) == DRAVONIS_OK);
    dravonis_disc_close(disc);
    CHECK(same_bytes("api_file.bin", "cli_file.bin"));
    /* Two replacements that both did nothing would also give equal images, so the result is
       compared with the source too. */
    CHECK(!same_bytes("api_file.bin", "iso.bin"));
    free(cli_made.bytes);
}

/* ---- Merging dumps ------------------------------------------------------------ */

/* Bytes first..first+count-1 of a sector of the file inverted: a scratch. */
static void scratch(const char *path, long sector, long first, long count)
{
    /* Opened for update, so the other sectors keep their bytes. The range first to first + count
       must stay inside the 2352 bytes of the sector. */
    FILE *f = fopen(path, "r+b");
    unsigned char bytes[2352];
    long i;
    if (!f || fseek(f, sector * 2352, SEEK_SET) != 0 || fread(bytes, 1, sizeof bytes, f) != sizeof bytes)
        abort();
    /* Inverting changes each byte for certain, which filling with a fixed value would not.
       scratch("m1.bin", 40, 100, 400) damages bytes 100 to 499 of the sector at file offset 94080. */
    for (i = first; i < first + count; ++i)
        bytes[i] ^= 0xFF;
    /* The seek is needed twice over: reading has moved the position past the sector, and C
       requires a seek between reading and writing on the same stream. */
    if (fseek(f, sector * 2352, SEEK_SET) != 0 || fwrite(bytes, 1, sizeof bytes, f) != sizeof bytes || fclose(f) != 0)
        abort();
}

static int count_merged(void *context, const dravonis_merged_sector *sector)
{
    (void)sector;
    /* The context is a size_t here, so the callbacks struct passed to the merge must point at one. */
    ++*(size_t *)context;
    return 0;
}

static int stop_merged(void *context, const dravonis_merged_sector *sector)
{
    (void)context;
    (void)sector;
    /* Asks for a stop at the first sector reported. */
    return 1;
}

/* Three copies of the sample disc, each scratched elsewhere: the merge
 * writes the command line's image and tells its rows. */
static void test_merge(void)
{
    const char *dumps[] = {"m1.bin", "m2.bin", "m3.bin"};
    size_t rows = 0, cli_rows = 0;
    /* The row callback stands in the merge options, but the context it is handed is the one in the
       callbacks struct, so both structs have to be filled. */
    dravonis_merge_options o = {.size = sizeof o, .on_merged = count_merged};
    dravonis_callbacks callbacks = {.context = &rows};
    dravonis_merge_summary s = {.size = sizeof s};
    const char *p;
    text out;
    copy_file("iso.bin", "m1.bin");
    copy_file("iso.bin", "m2.bin");
    copy_file("iso.bin", "m3.bin");
    /* The scratches are in sectors 40, 45 and 50, so for each of them two of the three dumps are
       still as they were. This one runs from byte 24 to 2023 and covers most of the user data. */
    scratch("m1.bin", 40, 100, 400);
    scratch("m2.bin", 45, 100, 400);
    scratch("m3.bin", 50, 24, 2000);
    out = run(1, "merge m1.bin m2.bin m3.bin -o cli.bin");
    /* The command prints a line for each merged sector on standard output, so its newlines are the
       number of calls to expect. */
    for (p = out.bytes; *p; ++p)
        cli_rows += *p == '\n';
    free(out.bytes);
    CHECK(dravonis_merge(dumps, 3, "api.bin", &o, &callbacks, &s) == DRAVONIS_OK);
    CHECK(same_bytes("api.bin", "cli.bin"));
    CHECK(rows == cli_rows && rows >= 3);
    /* Each scratched sector has to be copied from another dump. Only three dumps were given, so
       the fourth entry of taken must stay 0. */
    CHECK(s.outcomes[DRAVONIS_MERGE_COPIED] >= 3 && s.taken[0] > 0 && s.taken[3] == 0 && s.clean == 1);
}

/* What the merge refuses, in the command line's words; a stop keeps nothing. */
static void test_merge_refusals(void)
{
    const char *dumps[] = {"m1.bin", "m2.bin"};
    /* force starts at 1, so the first refusal shows that a dump cannot be the output even then. */
    dravonis_merge_options o = {.size = sizeof o, .force = 1};
    text words;
    copy_file("iso.bin", "m1.bin");
    copy_file("iso.bin", "m2.bin");
    scratch("m2.bin", 45, 100, 400);
    words = cli_refusal("merge m1.bin m2.bin -o m1.bin --force");
    CHECK(dravonis_merge(dumps, 2, "m1.bin", &o, NULL, NULL) == DRAVONIS_ERR_REFUSED);
    CHECK_TEXT(dravonis_last_message(), words.bytes);
    free(words.bytes);
    o.force = 0;
    /* a.bin is no dump but exists already, so without force it is refused for that reason alone. */
    words = cli_refusal("merge m1.bin m2.bin -o a.bin");
    CHECK(dravonis_merge(dumps, 2, "a.bin", &o, NULL, NULL) == DRAVONIS_ERR_REFUSED);
    CHECK_TEXT(dravonis_last_message(), words.bytes);
    free(words.bytes);
    /* No callbacks are passed in this call; stop_merged does without a context. */
    o.on_merged = stop_merged;
    CHECK(dravonis_merge(dumps, 2, "stopped.bin", &o, NULL, NULL) == DRAVONIS_ERR_STOPPED);
    /* Looks for the finished name and for the partial one, so that a stop leaves neither. */
    CHECK(access("stopped.bin", F_OK) != 0 && access("stopped.bin.partial", F_OK) != 0);
    /* A single dump leaves nothing to merge, and on the next line there is no output name: both
       are argument errors. */
    CHECK(dravonis_merge(dumps, 1, "one.bin", NULL, NULL, NULL) == DRAVONIS_ERR_ARGUMENT);
    CHECK(dravonis_merge(dumps, 2, NULL, NULL, NULL, NULL) == DRAVONIS_ERR_ARGUMENT);
    CHECK(same_bytes("m1.bin", "iso.bin"));
}

/* Refusals: the command line's words, and the image as it was. */
static void test_replace_refusals(void)
{
    make_new_bytes();
    write_all("exists.txt", (const uint8_t *)"keep", 4); /* a backup that is there already */
    static const struct {
        /* The disc path, the name of the input and the full command that should fail for the same
           reason. */
        const char *path, *input, *arguments;
        /* 1 hands over the bytes of big, 0 gives the input as a path. The first two rows differ
           only in this, and want the same words. */
        int from_buffer;
        dravonis_result want;
        /* NULL for no backup. Where it is set, the command in the same row carries the matching
           --backup option. */
        const char *backup;
    } cases[] = {
        {"/README.TXT", "big.bin", "replace refused.bin /README.TXT big.bin", 1, DRAVONIS_ERR_REFUSED, NULL},
        {"/README.TXT", "big.bin", "replace refused.bin /README.TXT big.bin", 0, DRAVONIS_ERR_REFUSED, NULL},
        {"/nope", "big.bin", "replace refused.bin /nope big.bin", 0, DRAVONIS_ERR_NOT_FOUND, NULL},
        {"/DATA", "big.bin", "replace refused.bin /DATA big.bin", 0, DRAVONIS_ERR_REFUSED, NULL},
        {"/README.TXT", "refused.bin", "replace refused.bin /README.TXT refused.bin", 0, DRAVONIS_ERR_REFUSED, NULL},
        {"/README.TXT", "missing.bin", "replace refused.bin /README.TXT missing.bin", 0, DRAVONIS_ERR_OPEN, NULL},
        {"/STREAM.XA", "big.bin", "replace refused.bin /STREAM.XA big.bin", 0, DRAVONIS_ERR_REFUSED, NULL},
        {"/README.TXT", "small.bin", "replace refused.bin /README.TXT small.bin --backup exists.txt", 0,
         DRAVONIS_ERR_BACKUP, "exists.txt"},
    };
    size_t c;
    for (c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        dravonis_disc *disc;
        dravonis_replace_options o = {.size = sizeof o};
        text words;
        /* The command line first: the disc, once open for repair, is locked. */
        copy_file("iso.bin", "refused.bin");
        /* The command is expected to write nothing; the image is copied afresh all the same when
           it is opened below. */
        words = cli_refusal(cases[c].arguments);
        disc = open_for_replace("refused.bin");
        if (cases[c].from_buffer) {
            o.bytes = big;
            o.byte_count = sizeof big;
            /* A buffer has no file name, but the command line's message names its input file.
               input_name supplies that word, so the two texts can be equal. */
            o.input_name = cases[c].input;
        } else {
            o.input_path = cases[c].input;
        }
        o.backup_path = cases[c].backup;
        CHECK(dravonis_disc_replace(disc, cases[c].path, &o, NULL, NULL) == cases[c].want);
        CHECK_TEXT(dravonis_last_message(), words.bytes);
        /* Still open as it was. */
        CHECK(dravonis_disc_extract(disc, "/README.TXT", 0, NULL, 0, &(uint64_t){0}, NULL, NULL) == DRAVONIS_OK);
        dravonis_disc_close(disc);
        CHECK(same_bytes("refused.bin", "iso.bin"));
        free(words.bytes);
    }
    {
        /* Fixes one message in full. The old 3000 bytes take two sectors, so there is room for 2 *
           2048 = 4096, and 5000 bytes would need a third. */
        text words = cli_refusal("replace refused.bin /README.TXT big.bin");
        CHECK_TEXT(words.bytes, "refused.bin: big.bin is 5000 bytes; /README.TXT has room for 4096: moving it "
                                "would mean rebuilding the file system. Nothing was written.");
        free(words.bytes);
    }
}

/* A stop before the first write writes nothing; one after it, the sector in hand finished, says how far it
 * went, and the backup puts the image back. */
static void test_replace_stops(void)
{
    make_new_bytes();
    dravonis_disc *disc = open_for_replace("stopped.bin");
    dravonis_replace_options o = {.size = sizeof o};
    dravonis_replace_summary s = {.size = sizeof s};
    /* after is 0, so the first question of the write phase already ends the call. */
    replace_stop stop = {0, 0};
    dravonis_callbacks callbacks = {NULL, stop_when_written, NULL};
    text restored;
    callbacks.context = &stop;
    o.bytes = small;
    o.byte_count = sizeof small;
    /* Stopped before a write, the disc stays usable: the second call below works on the same
       handle. */
    CHECK(dravonis_disc_replace(disc, "/README.TXT", &o, &callbacks, &s) == DRAVONIS_ERR_STOPPED);
    CHECK_TEXT(dravonis_last_message(), "stopped.bin: interrupted; nothing was written");
    CHECK(s.written == 0);
    CHECK(same_bytes("stopped.bin", "iso.bin"));
    /* Now one sector is let through before the stop. */
    stop.after = 1;
    /* Stopping after a write leaves the image half changed, so this run takes a backup, under a
       name that has to be free. */
    remove("stopped.bak");
    o.backup_path = "stopped.bak";
    CHECK(dravonis_disc_replace(disc, "/README.TXT", &o, &callbacks, &s) == DRAVONIS_ERR_STOPPED);
    CHECK_TEXT(dravonis_last_message(),
               "stopped.bin: interrupted: 1 sector rewritten, 2 not written; restore puts the image back from "
               "stopped.bak");
    /* The planned sectors add up to the three of the whole job, although only one of them was
       written. */
    CHECK(s.written == 1 && s.data_sectors + s.zeroed_sectors + s.directory_sectors == 3);
    /* Once a write has been made the handle is spent, unlike after the first stop. */
    CHECK(dravonis_disc_replace(disc, "/README.TXT", &o, NULL, NULL) == DRAVONIS_ERR_STATE);
    dravonis_disc_close(disc);
    CHECK(!same_bytes("stopped.bin", "iso.bin"));
    /* Even a half-finished replacement can be undone in full, as the final comparison with iso.bin
       shows. */
    restored = run(2, "restore stopped.bin stopped.bak");
    CHECK(same_bytes("stopped.bin", "iso.bin"));
    free(restored.bytes);
}

/* Only on a disc opened for repair; a buffer or a file, one of them. */
static void test_replace_needs_repair_access(void)
{
    make_new_bytes();
    copy_file("iso.bin", "iso_before.bin");
    dravonis_disc *disc = NULL;
    dravonis_replace_options o = {.size = sizeof o};
    CHECK(dravonis_disc_open("iso.bin", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    /* The options name no source at all. That is an argument error, and it comes before the
       question whether the disc may be written. */
    CHECK(dravonis_disc_replace(disc, "/README.TXT", &o, NULL, NULL) == DRAVONIS_ERR_ARGUMENT);
    o.input_path = "small.bin";
    /* With a valid source the access is what remains wrong, so the result is now STATE. */
    CHECK(dravonis_disc_replace(disc, "/README.TXT", &o, NULL, NULL) == DRAVONIS_ERR_STATE);
    o.bytes = small;
    /* Both sources are set: an argument error again, on the same read-only disc. */
    CHECK(dravonis_disc_replace(disc, "/README.TXT", &o, NULL, NULL) == DRAVONIS_ERR_ARGUMENT);
    dravonis_disc_close(disc);
    CHECK(same_bytes("iso.bin", "iso_before.bin"));
}

/* ---- Repair and restore ------------------------------------------------------- */

typedef struct repair_case {
    /* Put after "repair by-cli.bin " in the command. It has to ask for the same thing as mode on
       the next line. */
    const char *cli_options;
    int mode;
    /* The three add up to the 12 sectors listed in a.bin. Two of them are correctable, so the
       corrected count is 0 or 2 according to whether the mode uses the parity. */
    uint64_t regenerated, corrected, left;
} repair_case;

/* Repairs two copies of a.bin in each mode, one with the command line and one with the library,
   then compares rows and bytes, scans the result again and finally restores it from the backup. */
static void test_repairs(void)
{
    static const repair_case cases[] = {
        {"", DRAVONIS_REPAIR_REGENERATE, 12, 0, 0},
        {"--correct", DRAVONIS_REPAIR_CORRECT, 10, 2, 0},
        {"--correct-only", DRAVONIS_REPAIR_CORRECT_ONLY, 0, 2, 10},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const repair_case *c = &cases[i];
        dravonis_disc *disc = NULL;
        dravonis_repair_options options = {.size = sizeof options};
        dravonis_repair_summary s = {.size = sizeof s};
        dravonis_scan_summary rescan = {.size = sizeof rescan};
        text lines = {0}, expected;
        char arguments[1200];
        uint64_t restored = 0;
        dravonis_callbacks callbacks = {add_line, NULL, NULL};
        callbacks.context = &lines;
        append(&lines, "");
        copy_file(path_of("a.bin"), path_of("by-cli.bin"));
        copy_file(path_of("a.bin"), path_of("by-api.bin"));
        /* The loop makes this backup in each round, and one that exists is refused, so the last
           round's has to go. */
        remove(path_of("by-api.dvb"));
        snprintf(arguments, sizeof arguments, "repair by-cli.bin %s", c->cli_options);
        expected = run(1, arguments);

        options.mode = c->mode;
        /* Points into one of path_of's eight buffers. Only one more path is made before the repair
           reads it, so it is still intact. */
        options.backup_path = path_of("by-api.dvb");
        CHECK(dravonis_disc_open(path_of("by-api.bin"), DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
        CHECK(dravonis_disc_repair(disc, &options, &callbacks, &s) == DRAVONIS_OK);
        /* chosen is 12 in each mode; only what is done with the 12 sectors differs. */
        CHECK(s.chosen == 12 && s.regenerated == c->regenerated && s.corrected == c->corrected && s.left == c->left);
        CHECK(s.failed == 0 && s.not_written == 0);
        CHECK_TEXT(lines.bytes, expected.bytes);
        CHECK(same_bytes(path_of("by-api.bin"), path_of("by-cli.bin")));
        /* After a repair only a close may follow. */
        CHECK(dravonis_disc_scan(disc, 0, NULL, NULL) == DRAVONIS_ERR_STATE);
        dravonis_disc_close(disc);

        /* Rescanned: clean but for what the mode leaves. */
        CHECK(dravonis_disc_open(path_of("by-api.bin"), DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
        CHECK(dravonis_disc_scan(disc, 0, NULL, &rescan) == DRAVONIS_OK);
        CHECK(rescan.listed == c->left);
        dravonis_disc_close(disc);

        /* The backup gives the original bytes back. */
        CHECK(dravonis_disc_open(path_of("by-api.bin"), DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
        /* Restoring writes to the image, so the disc is opened for repair once more, on a new
           handle. */
        CHECK(dravonis_disc_restore(disc, path_of("by-api.dvb"), 0, NULL, &restored) == DRAVONIS_OK);
        /* The backup holds the sectors that were written, not those that were listed: for the last
           mode that is 0 + 2. */
        CHECK(restored == c->regenerated + c->corrected);
        dravonis_disc_close(disc);
        CHECK(same_bytes(path_of("by-api.bin"), path_of("a.bin")));
        free(lines.bytes);
        free(expected.bytes);
    }
}

/* A sector of the sample's Form 2 stream with a zero EDC whose form bit was lost in both copies: every repair gives
 * its form bits back and writes nothing else of it, as the command line does. */
static void test_xa_form_bits(void)
{
    static const int modes[] = {DRAVONIS_REPAIR_REGENERATE, DRAVONIS_REPAIR_CORRECT, DRAVONIS_REPAIR_CORRECT_ONLY};
    /* Sector 235 lies in the stream, which runs from 228 to 257. The image starts at 150, so its
       offset is 85 * 2352 = 199920. */
    const size_t at = (size_t)(235 - 150) * DRAVONIS_SECTOR_SIZE;
    size_t size = 0, i;
    /* sound is the wanted outcome once its EDC is cleared below; damaged is the same image without
       the form bit. */
    uint8_t *sound = read_all(path_of("iso.bin"), &size), *damaged;
    CHECK(sound != NULL && size > at + DRAVONIS_SECTOR_SIZE);
    if (!sound || size <= at + DRAVONIS_SECTOR_SIZE)
        return;
    /* The last four bytes of a Form 2 sector are its EDC. Zero means that none is given, so the
       EDC cannot be used to tell the form. */
    memset(sound + at + 2348, 0, 4);
    damaged = malloc(size);
    memcpy(damaged, sound, size);
    /* 0xDF clears bit 0x20, the Form 2 bit, in each copy of the submode. The copies still agree
       with each other, so comparing them shows nothing either. */
    damaged[at + 18] &= 0xDF;
    damaged[at + 22] &= 0xDF;
    for (i = 0; i < sizeof modes / sizeof modes[0]; ++i) {
        dravonis_disc *disc = NULL;
        dravonis_repair_options options = {.size = sizeof options};
        dravonis_repair_summary s = {.size = sizeof s};
        size_t after_size = 0;
        uint8_t *after;
        /* A fresh damaged image for each mode, as the repair changes the file. */
        write_all(path_of("xa.bin"), damaged, size);
        options.mode = modes[i];
        CHECK(dravonis_disc_open(path_of("xa.bin"), DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
        CHECK(dravonis_disc_repair(disc, &options, NULL, &s) == DRAVONIS_OK);
        CHECK(s.failed == 0);
        dravonis_disc_close(disc);
        after = read_all(path_of("xa.bin"), &after_size);
        /* Only this sector is compared with the original: the image has other damage that a repair
           may mend as well, so the rest need not be equal. */
        CHECK(after && after_size == size && memcmp(after + at, sound + at, DRAVONIS_SECTOR_SIZE) == 0);
        free(after);
    }
    free(sound);
    free(damaged);
}

/* A chosen set of sectors: only those written, in the order of the disc. */
static void test_chosen_sectors(void)
{
    /* Each entry is a track and an address. Track 0 stands for a number given alone, so the list
       is the same as --sector 2010,1=243 below. It is out of order on purpose: the rows have to
       come in the order of the disc, with 243 first. */
    static const dravonis_track_address chosen[] = {{0, 2010}, {1, 243}};
    dravonis_disc *disc = NULL;
    dravonis_repair_options options = {.size = sizeof options};
    dravonis_repair_summary s = {.size = sizeof s};
    text lines = {0}, expected;
    dravonis_callbacks callbacks = {add_line, NULL, NULL};
    callbacks.context = &lines;
    append(&lines, "");
    copy_file(path_of("a.bin"), path_of("by-cli.bin"));
    copy_file(path_of("a.bin"), path_of("by-api.bin"));
    expected = run(1, "repair by-cli.bin --sector 2010,1=243");
    options.sectors = chosen;
    options.sector_count = 2;
    CHECK(dravonis_disc_open(path_of("by-api.bin"), DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_repair(disc, &options, &callbacks, &s) == DRAVONIS_OK);
    /* Only the two chosen sectors count, not the 12 that a full repair would take. */
    CHECK(s.chosen == 2 && s.regenerated == 2);
    CHECK_TEXT(lines.bytes, expected.bytes);
    CHECK(same_bytes(path_of("by-api.bin"), path_of("by-cli.bin")));
    dravonis_disc_close(disc);
    free(lines.bytes);
    free(expected.bytes);
}

/* ---- Refusals: the command line's words ----------------------------------------- */

/* Opens (and, with options, repairs) as the command line's arguments do,
 * and wants its result and the command line's words. */
static void refused_open(const char *image, dravonis_access access, const char *arguments, dravonis_result want)
{
    /* Any value that is not NULL will do, and its own address is at hand. It is not used as a
       disc; it only shows that a failed open sets the pointer to NULL. */
    dravonis_disc *disc = (dravonis_disc *)&disc;
    text words = cli_refusal(arguments);
    /* The image is passed as the command line gets it, because the message starts with that name. */
    CHECK(dravonis_disc_open(image, access, NULL, &disc) == want);
    CHECK(disc == NULL);
    CHECK_TEXT(dravonis_last_message(), words.bytes);
    free(words.bytes);
}

/* Asks the command line and then the library for the same repair on copies of a.bin, and wants the
   same words and an unchanged image from both. */
static void refused_repair(const dravonis_repair_options *options, const char *arguments, dravonis_result want)
{
    dravonis_disc *disc = NULL;
    dravonis_repair_summary s = {.size = sizeof s};
    text words;
    copy_file(path_of("a.bin"), path_of("held.bin"));
    words = cli_refusal(arguments);
    /* Shows that the command line wrote nothing, so the library starts from the same bytes. */
    CHECK(same_bytes(path_of("held.bin"), path_of("a.bin")));
    CHECK(chdir(work) == 0);
    CHECK(dravonis_disc_open("held.bin", DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_repair(disc, options, NULL, &s) == want);
    CHECK_TEXT(dravonis_last_message(), words.bytes);
    /* The summary is filled in for a refused call too, and must show that nothing was repaired. */
    CHECK(s.regenerated == 0 && s.corrected == 0);
    /* Nothing was written, and the disc is still open. */
    CHECK(dravonis_disc_scan(disc, 0, NULL, NULL) == DRAVONIS_OK);
    dravonis_disc_close(disc);
    CHECK(same_bytes(path_of("held.bin"), path_of("a.bin")));
    free(words.bytes);
}

/* A text file, which is no image and no backup. */
static void make_notes_txt(void)
{
    write_all("notes.txt", (const uint8_t *)"not an image\n", 13);
}

/* What no disc opens from: a missing file, a text, a folder, a cue sheet of a missing image. */
static void test_refused_opens(void)
{
    FILE *f;
    CHECK(chdir(work) == 0);
    make_notes_txt();
    refused_open("nope.bin", DRAVONIS_OPEN_READ, "scan nope.bin", DRAVONIS_ERR_OPEN);
    refused_open("notes.txt", DRAVONIS_OPEN_READ, "scan notes.txt", DRAVONIS_ERR_NOT_IMAGE);
    /* The command is given "$PWD", which the shell expands after its cd to the work folder, so
       both name the folder by the same path. */
    refused_open(work, DRAVONIS_OPEN_READ, "files \"$PWD\"", DRAVONIS_ERR_OPEN);
    /* The sheet itself can be read but the image it names is not there. That is reported as
       NOT_IMAGE, while a missing file given directly is OPEN. */
    f = fopen("gone.cue", "w");
    fputs("FILE \"gone.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n", f);
    fclose(f);
    refused_open("gone.cue", DRAVONIS_OPEN_READ, "scan gone.cue", DRAVONIS_ERR_NOT_IMAGE);
    /* 2448-byte sectors (96 bytes of subchannel after each): never taken
     * for 2352, for reading or for a repair. */
    {
        /* Room for the 2352 bytes of the sector and 96 of subchannel, 2448 in all. */
        uint8_t sector[DRAVONIS_SECTOR_SIZE + 96];
        uint32_t i;
        f = fopen("sub.mdf", "wb");
        for (i = 0; i < 20; ++i) {
            /* The fill also sets the subheader. i stays below 20, so bit 0x20 of the submode is
               clear in each sector and they are Form 1, as the build below wants. */
            memset(sector, (int)i, sizeof sector);
            CHECK(dravonis_sector_build(sector, DRAVONIS_SECTOR_SIZE, DRAVONIS_KIND_MODE2_FORM1, 150 + i) ==
                  DRAVONIS_OK);
            fwrite(sector, 1, sizeof sector, f);
        }
        fclose(f);
        refused_open("sub.mdf", DRAVONIS_OPEN_READ, "scan sub.mdf", DRAVONIS_ERR_NOT_IMAGE);
        refused_open("sub.mdf", DRAVONIS_OPEN_REPAIR, "repair sub.mdf", DRAVONIS_ERR_NOT_IMAGE);
        /* Reads the message of the last open in refused_open, so no other library call may come in
           between. */
        CHECK(strstr(dravonis_last_message(), "2448-byte sectors: 2352 with 96 bytes of subchannel") != NULL);
    }
    /* No write permission: refused for a repair, even to root. */
    copy_file(path_of("a.bin"), path_of("read-only.bin"));
    /* The mode is changed after the copy, since copy_file could not write to a read-only file as
       an ordinary user. */
    CHECK(chmod("read-only.bin", 0444) == 0);
    refused_open("read-only.bin", DRAVONIS_OPEN_REPAIR, "repair read-only.bin", DRAVONIS_ERR_OPEN);
    CHECK(strstr(dravonis_last_message(), "needs write access") != NULL);
}

/* A sector the scan does not list, a backup that is there already: nothing written. */
static void test_refused_repairs(void)
{
    /* The image has 3000 sectors from address 150 and so ends at 3149. Address 9999 is not on it
       and cannot be in the list of a scan. */
    static const dravonis_track_address unlisted[] = {{0, 9999}};
    dravonis_repair_options options = {.size = sizeof options};
    FILE *f;
    options.sectors = unlisted;
    options.sector_count = 1;
    refused_repair(&options, "repair held.bin --sector 9999", DRAVONIS_ERR_REFUSED);
    /* The choice is withdrawn, so the backup is the only thing left to refuse. */
    options.sector_count = 0;
    /* Opening for writing and closing again leaves an empty file. That it exists is enough for the
       refusal. */
    f = fopen("exists.dvb", "w");
    fclose(f);
    options.backup_path = "exists.dvb";
    refused_repair(&options, "repair held.bin --backup exists.dvb", DRAVONIS_ERR_BACKUP);
}

/* A disc held for repair: the command line and a second handle are refused alike. A disc opened for reading is not
 * repaired; a restore refuses what is no backup. */
static void test_held_and_read_only_discs(void)
{
    dravonis_disc *holder = NULL, *reader = NULL;
    text words;
    make_notes_txt();
    copy_file(path_of("a.bin"), path_of("held.bin"));
    CHECK(dravonis_disc_open("held.bin", DRAVONIS_OPEN_REPAIR, NULL, &holder) == DRAVONIS_OK);
    /* While one handle may write, even opening for reading is refused. Both runs below meet the
       lock: the command in another process, the library in this one. */
    refused_open("held.bin", DRAVONIS_OPEN_READ, "scan held.bin", DRAVONIS_ERR_OPEN);
    refused_open("held.bin", DRAVONIS_OPEN_REPAIR, "repair held.bin", DRAVONIS_ERR_OPEN);
    CHECK(strstr(dravonis_last_message(), "in use by another Dravonis") != NULL);
    /* Closing gives up the lock; the open for reading below depends on it. */
    dravonis_disc_close(holder);

    CHECK(dravonis_disc_open("held.bin", DRAVONIS_OPEN_READ, NULL, &reader) == DRAVONIS_OK);
    /* Options and summary may both be NULL, so the read-only access is the reason for the refusal. */
    CHECK(dravonis_disc_repair(reader, NULL, NULL, NULL) == DRAVONIS_ERR_STATE);
    dravonis_disc_close(reader);
    /* The command runs before the disc is opened for repair again, or it would complain about the
       lock and not about notes.txt. */
    words = cli_refusal("restore held.bin notes.txt");
    CHECK(dravonis_disc_open("held.bin", DRAVONIS_OPEN_REPAIR, NULL, &holder) == DRAVONIS_OK);
    CHECK(dravonis_disc_restore(holder, "notes.txt", 0, NULL, NULL) == DRAVONIS_ERR_BACKUP);
    CHECK_TEXT(dravonis_last_message(), words.bytes);
    dravonis_disc_close(holder);
    free(words.bytes);
}

/* Headers that agree on no base: scanned as laid out, never repaired. */
static void test_scattered_headers(void)
{
    dravonis_disc *holder = NULL;
    FILE *f;
    text words;
    uint8_t sector[DRAVONIS_SECTOR_SIZE];
    uint32_t i;
    dravonis_repair_summary s = {.size = sizeof s};
    f = fopen("scattered.bin", "wb");
    /* The sector at position i claims address 150 + 7 * i, which puts the start of the image at
       150 + 6 * i. No two of the 64 agree on that, so no base can be worked out from them. */
    for (i = 0; i < 64; ++i) {
        memset(sector, 0, sizeof sector);
        /* i + 1 is never 0, so the user data differs from sector to sector and none looks like an
           empty one. */
        memset(sector + 24, (int)(i + 1), 2048);
        CHECK(dravonis_sector_build(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 150 + i * 7) ==
              DRAVONIS_OK);
        fwrite(sector, 1, sizeof sector, f);
    }
    fclose(f);
    words = cli_refusal("repair scattered.bin");
    CHECK(dravonis_disc_open("scattered.bin", DRAVONIS_OPEN_REPAIR, NULL, &holder) == DRAVONIS_OK);
    /* The open succeeds and records the contradiction as a note; only the repair is refused. */
    CHECK(dravonis_disc_note_count(holder) == 1);
    CHECK(dravonis_disc_repair(holder, NULL, NULL, &s) == DRAVONIS_ERR_REFUSED);
    /* The command line says the note first, then the refusal. */
    CHECK(strstr(words.bytes, dravonis_last_message()) != NULL);
    CHECK(strstr(dravonis_last_message(), "headers contradict its layout") != NULL);
    /* The note has to be the very start of the command line's output, not just somewhere in it. */
    CHECK(strncmp(words.bytes, dravonis_disc_note(holder, 0), strlen(dravonis_disc_note(holder, 0))) == 0);
    dravonis_disc_close(holder);
    free(words.bytes);
}

/* A cue sheet of two image files: one backup holds one file's sectors,
 * and a restore goes onto one file. */
static void test_two_image_files(void)
{
    dravonis_disc *holder = NULL;
    FILE *f;
    text words;
    write_all("exists.dvb", (const uint8_t *)"", 0); /* a backup that is there already */
    /* A second image from another seed, so the two tracks differ in content. */
    text made = run(2, "sample b.bin --seed 7");
    dravonis_repair_options two = {.size = sizeof two};
    text restore_words;
    char *last;
    free(made.bytes);
    f = fopen("two.cue", "w");
    fputs("FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
          "FILE \"b.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n", f);
    fclose(f);
    remove("two.dvb");
    /* Both commands run before the library opens the sheet, as its lock would change what they
       say. */
    words = cli_refusal("repair two.cue --backup two.dvb");
    restore_words = cli_refusal("restore two.cue exists.dvb");
    /* The command line prints the note first and the refusal last, so the text after the last
       newline is what the library's message has to equal. */
    last = strrchr(words.bytes, '\n');
    two.backup_path = "two.dvb";
    CHECK(dravonis_disc_open("two.cue", DRAVONIS_OPEN_REPAIR, NULL, &holder) == DRAVONIS_OK);
    CHECK(dravonis_disc_track_count(holder) == 2 && dravonis_disc_note_count(holder) == 1);
    CHECK(strncmp(words.bytes, dravonis_disc_note(holder, 0), strlen(dravonis_disc_note(holder, 0))) == 0);
    CHECK(dravonis_disc_repair(holder, &two, NULL, NULL) == DRAVONIS_ERR_REFUSED);
    CHECK_TEXT(dravonis_last_message(), last ? last + 1 : words.bytes);
    /* A refusal must come before the backup file is made. */
    CHECK(access("two.dvb", F_OK) != 0);
    last = strrchr(restore_words.bytes, '\n');
    /* The backup file is empty, but the refusal is wanted for the two image files, so that
       question has to come before the backup is judged. */
    CHECK(dravonis_disc_restore(holder, "exists.dvb", 0, NULL, NULL) == DRAVONIS_ERR_REFUSED);
    CHECK_TEXT(dravonis_last_message(), last ? last + 1 : restore_words.bytes);
    dravonis_disc_close(holder);
    free(words.bytes);
    free(restore_words.bytes);
}

/* No path; the results' names; the version. */
static void test_plain_arguments_and_names(void)
{
    dravonis_disc *reader = NULL;
    CHECK(dravonis_disc_open(NULL, DRAVONIS_OPEN_READ, NULL, &reader) == DRAVONIS_ERR_ARGUMENT);
    CHECK(strcmp(dravonis_result_text(DRAVONIS_ERR_OPEN), "the file could not be opened") == 0);
    /* A number outside the enum still gives a text and not NULL, so callers can print any result. */
    CHECK(strcmp(dravonis_result_text((dravonis_result)999), "unknown result") == 0);
    CHECK(dravonis_version()[0] != 0);
}

/* ---- Stop requests ---------------------------------------------------------------- */

typedef struct stop_after {
    int rows, stop_at_row;     /* on_sector: stop at this row (0: never) */
    int progress, stop_phase;  /* on_progress: stop at the first question of this phase (-1: never) */
} stop_after;

/* The row is counted before the comparison, so the third call sees 3. A stop_at_row of 0 matches
   no row, because the count is at least 1 by then. */
static int count_and_stop(void *context, const dravonis_sector *s)
{
    stop_after *st = context;
    (void)s;
    return ++st->rows == st->stop_at_row;
}

/* No phase is expected to be -1, so with that value the callback counts its questions and lets the
   work go on. */
static int progress_and_stop(void *context, int phase, uint64_t done, uint64_t total)
{
    stop_after *st = context;
    (void)done;
    (void)total;
    ++st->progress;
    return phase == st->stop_phase;
}

/* Both callbacks, told of st. */
static dravonis_callbacks stopping(stop_after *st)
{
    /* The struct is returned by value but keeps a pointer to st, which therefore has to outlive
       the call it is used for. */
    dravonis_callbacks callbacks = {count_and_stop, progress_and_stop, NULL};
    callbacks.context = st;
    return callbacks;
}

static void test_scan_stops(void)
{
    dravonis_disc *disc = NULL;
    dravonis_scan_summary s = {.size = sizeof s};
    /* Stops at the first question of the scan phase, with no limit on rows. */
    stop_after st = {0, 0, 0, DRAVONIS_PHASE_SCAN};
    const dravonis_callbacks callbacks = stopping(&st);

    /* Asked before the first block: nothing listed. */
    CHECK(dravonis_disc_open(path_of("a.bin"), DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_scan(disc, 4, &callbacks, &s) == DRAVONIS_ERR_STOPPED);
    /* The question must come before a row is delivered, and the summary has to agree that nothing
       was listed. */
    CHECK(st.rows == 0 && st.progress >= 1 && s.listed == 0);
    /* From the third row on, no row. */
    st.rows = st.progress = 0;
    /* The same disc is scanned again: a stopped scan does not spend the handle, unlike a repair
       that has written. */
    st.stop_phase = -1;
    st.stop_at_row = 3;
    CHECK(dravonis_disc_scan(disc, 4, &callbacks, &s) == DRAVONIS_ERR_STOPPED);
    /* Exactly three, although four threads may already have examined sectors further on: nothing
       is delivered after the callback has asked for a stop. */
    CHECK(st.rows == 3);
    CHECK(strstr(dravonis_last_message(), "interrupted") != NULL);
    dravonis_disc_close(disc);
}

/* A repair stopped after its first write: the image flushed, the rest not written. */
static void test_repair_stops_after_first_write(void)
{
    dravonis_disc *disc = NULL;
    dravonis_scan_summary s = {.size = sizeof s};
    dravonis_repair_summary r = {.size = sizeof r};
    /* Stops at the first row, which a repair reports once that sector has been dealt with; -1
       keeps the progress callback from stopping it. */
    stop_after st = {0, 1, 0, -1};
    const dravonis_callbacks callbacks = stopping(&st);
    copy_file(path_of("a.bin"), path_of("stopped.bin"));
    CHECK(dravonis_disc_open(path_of("stopped.bin"), DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_repair(disc, NULL, &callbacks, &r) == DRAVONIS_ERR_STOPPED);
    /* 1 written and 11 not written make up the 12 chosen. The scan of the reopened image then
       lists those 11. */
    CHECK(r.regenerated == 1 && r.not_written == 11 && st.rows == 1);
    dravonis_disc_close(disc);
    CHECK(dravonis_disc_open(path_of("stopped.bin"), DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_scan(disc, 0, NULL, &s) == DRAVONIS_OK && s.listed == 11);
    dravonis_disc_close(disc);
}

/* Stopped while the backup is written: no backup left, nothing written. */
static void test_repair_stops_while_backing_up(void)
{
    dravonis_disc *disc = NULL;
    dravonis_repair_summary r = {.size = sizeof r};
    /* The backup phase comes before the first write to the image, so a stop there must leave the
       image as it was. */
    stop_after st = {0, 0, 0, DRAVONIS_PHASE_BACKUP};
    const dravonis_callbacks callbacks = stopping(&st);
    dravonis_repair_options options = {.size = sizeof options};
    /* Kept in a path_of buffer until the access check below. Three more paths are made in between,
       fewer than the eight that would overwrite it. */
    options.backup_path = path_of("stopped.dvb");
    remove(options.backup_path);
    copy_file(path_of("a.bin"), path_of("stopped.bin"));
    CHECK(dravonis_disc_open(path_of("stopped.bin"), DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_repair(disc, &options, &callbacks, &r) == DRAVONIS_ERR_STOPPED);
    CHECK(r.regenerated == 0 && st.rows == 0);
    CHECK(access(options.backup_path, F_OK) != 0);
    dravonis_disc_close(disc);
    CHECK(same_bytes(path_of("stopped.bin"), path_of("a.bin")));
}

/* ---- Notes and options: an image whose headers carry another base ------------- */

/* 100 Form 1 sectors from address 10000 (02:13:25), as a later track cut
 * out of its disc; the one at 10060 with a wrong EDC. */
static void make_later_bin(void)
{
    /* Writes later.bin to the work folder; the cases that use it call this first, as each runs in
       a folder of its own. */
    uint8_t sector[DRAVONIS_SECTOR_SIZE];
    FILE *f = fopen("later.bin", "wb");
    uint32_t i;
    for (i = 0; i < 100; ++i) {
        memset(sector, 0, sizeof sector);
        /* The user data is i + 1, so no sector is all zeros and taken for missing. */
        memset(sector + 24, (int)(i + 1), 2048);
        CHECK(dravonis_sector_build(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 10000 + i) == DRAVONIS_OK);
        /* Byte 2072 is the first of the EDC, right after the user data at 24 to 2071. It is
           changed after the build, which would otherwise have set it right again. Index 60 gives
           address 10060. */
        if (i == 60)
            sector[2072] ^= 1;
        fwrite(sector, 1, sizeof sector, f);
    }
    fclose(f);
}

/* The note, as the command line's first line on standard error. */
static void test_note_of_another_base(void)
{
    dravonis_disc *disc = NULL;
    dravonis_scan_summary s = {.size = sizeof s};
    text err, lines = {0}, expected;
    char *end;
    dravonis_callbacks callbacks = {add_line, NULL, NULL};
    callbacks.context = &lines;
    append(&lines, "");
    make_later_bin();
    err = cli_refusal("scan later.bin");
    /* The output goes on after the note, so the text is cut at the first newline to leave the note
       alone. */
    end = strchr(err.bytes, '\n');
    if (end)
        *end = 0;
    expected = run(1, "scan later.bin");
    CHECK(dravonis_disc_open("later.bin", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_note_count(disc) == 1 && dravonis_disc_track_count(disc) == 1);
    /* A missing note is turned into the empty text, since CHECK_TEXT cannot take NULL. */
    CHECK_TEXT(dravonis_disc_note(disc, 0) ? dravonis_disc_note(disc, 0) : "", err.bytes);
    /* Address 10000 as a time: 10000 / 4500 = 2, 133 % 60 = 13 and 10000 % 75 = 25. */
    CHECK(strstr(err.bytes, "from 02:13:25 on") != NULL);
    /* An index past the last note gives NULL. */
    CHECK(dravonis_disc_note(disc, 1) == NULL);
    CHECK(dravonis_disc_scan(disc, 0, &callbacks, &s) == DRAVONIS_OK);
    CHECK_TEXT(lines.bytes, expected.bytes);
    CHECK(s.listed == 1);
    dravonis_disc_close(disc);
    free(expected.bytes);
    free(err.bytes);
    free(lines.bytes);
}

/* Its first address given: no note, the same rows; examined from 10050 on. */
static void test_first_address_and_from(void)
{
    /* Track 0 stands for a number without a track, as in --first-address 10000. */
    static const dravonis_track_address base[] = {{0, 10000}};
    static const dravonis_track_address from[] = {{0, 10050}};
    dravonis_open_options options = {.size = sizeof options};
    dravonis_disc *disc = NULL;
    dravonis_scan_summary s = {.size = sizeof s};
    text lines = {0}, expected;
    dravonis_callbacks callbacks = {add_line, NULL, NULL};
    callbacks.context = &lines;
    append(&lines, "");
    make_later_bin();
    options.first_addresses = base;
    options.first_address_count = 1;
    lines.length = 0;
    lines.bytes[0] = 0;
    CHECK(dravonis_disc_open("later.bin", DRAVONIS_OPEN_READ, &options, &disc) == DRAVONIS_OK);
    /* With the base given by the caller, the headers agree with it and there is nothing to note. */
    CHECK(dravonis_disc_note_count(disc) == 0);
    CHECK(dravonis_disc_scan(disc, 0, &callbacks, NULL) == DRAVONIS_OK);
    /* Equal pointers mean that the text begins with the address, so the damaged sector is the
       first row. */
    CHECK(strstr(lines.bytes, "10060 ") == lines.bytes);
    dravonis_disc_close(disc);
    options.from = from;
    options.from_count = 1;
    expected = run(1, "scan later.bin --first-address 10000 --from 10050");
    lines.length = 0;
    lines.bytes[0] = 0;
    CHECK(dravonis_disc_open("later.bin", DRAVONIS_OPEN_READ, &options, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_scan(disc, 0, &callbacks, &s) == DRAVONIS_OK);
    /* Addresses 10050 to 10099 make 50 sectors, and the damaged one at 10060 is among them. */
    CHECK(s.examined == 50 && s.listed == 1);
    CHECK_TEXT(lines.bytes, expected.bytes);
    dravonis_disc_close(disc);
    free(expected.bytes);
    free(lines.bytes);
}

/* A track that the disc does not have: the command line's usage words. */
static void test_track_not_on_disc(void)
{
    dravonis_open_options options = {.size = sizeof options};
    dravonis_disc *disc = NULL;
    make_later_bin();
    static const dravonis_track_address no_track[] = {{5, 10000}};
    text words = cli_refusal("scan later.bin --first-address 5=10000");
    options.first_addresses = no_track;
    options.first_address_count = 1;
    CHECK(dravonis_disc_open("later.bin", DRAVONIS_OPEN_READ, &options, &disc) == DRAVONIS_ERR_ARGUMENT);
    /* The library's message is looked for inside the command line's longer output. It must not be
       empty, because an empty text is found in any other. */
    CHECK(strstr(words.bytes, dravonis_last_message()) != NULL && dravonis_last_message()[0] != 0);
    free(words.bytes);
}

/* One address a track: a track given twice (or "N" alone beside a track's
 * own) is refused with the command line's words, not the last one kept. */
static void test_track_given_twice(void)
{
    dravonis_disc *disc = NULL;
    make_later_bin();
    static const dravonis_track_address twice[] = {{0, 10000}, {0, 10001}};
    /* The image has one track, so the number alone and track 1 mean the same track. Both give the
       same address, and it is refused even so. */
    static const dravonis_track_address both[] = {{0, 10000}, {1, 10000}};
    static const struct {
        const dravonis_track_address *list;
        /* Tells which of the two lists of the options gets the addresses, to match the option in
           the command. */
        int from;
        const char *arguments;
    } cases[] = {
        {twice, 0, "scan later.bin --first-address 10000 --first-address 10001"},
        {both, 0, "scan later.bin --first-address 10000 --first-address 1=10000"},
        {twice, 1, "scan later.bin --from 10000 --from 10001"},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        text words = cli_refusal(cases[i].arguments);
        dravonis_open_options o;
        memset(&o, 0, sizeof o);
        o.size = sizeof o;
        if (cases[i].from) {
            o.from = cases[i].list;
            o.from_count = 2;
        } else {
            o.first_addresses = cases[i].list;
            o.first_address_count = 2;
        }
        /* Not a real disc, only a value other than NULL, to show that the failed call clears it. */
        disc = (dravonis_disc *)1;
        CHECK(dravonis_disc_open("later.bin", DRAVONIS_OPEN_READ, &o, &disc) == DRAVONIS_ERR_ARGUMENT);
        CHECK(disc == NULL);
        CHECK(strstr(dravonis_last_message(), "given more than once") != NULL);
        CHECK(strstr(words.bytes, dravonis_last_message()) != NULL);
        free(words.bytes);
    }
}

/* Enum arguments out of their range, as a C caller may pass any int: each
 * is refused as an argument error (or named unknown), never read as a
 * value the enum cannot hold. */
static void test_enum_arguments(void)
{
    /* Numbers just outside an enum, far outside it and at both ends of int. The smallest int is
       written as a difference because 2147483648 does not fit in an int. */
    static const int bad[] = {-1, 2, 5, 7, 1000, 0x7FFFFFFF, -2147483647 - 1};
    uint8_t sector[DRAVONIS_SECTOR_SIZE];
    dravonis_check check = {.size = sizeof check};
    dravonis_disc *disc;
    size_t i;
    memset(sector, 0, sizeof sector);
    for (i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
        disc = (dravonis_disc *)1;
        /* This case does not make later.bin, so the access value has to be refused before the file
           is looked for; otherwise the result would be OPEN. */
        CHECK(dravonis_disc_open("later.bin", (dravonis_access)bad[i], NULL, &disc) == DRAVONIS_ERR_ARGUMENT);
        CHECK(disc == NULL);
        if (bad[i] != 2) { /* 2 is a kind, Mode 2 formless, that is built */
            CHECK(dravonis_sector_build(sector, sizeof sector, (dravonis_kind)bad[i], 200) == DRAVONIS_ERR_ARGUMENT);
        }
        CHECK(dravonis_sector_check(sector, sizeof sector, (dravonis_kind)bad[i], 200, &check) == DRAVONIS_ERR_ARGUMENT);
        CHECK(dravonis_sector_correct(sector, sizeof sector, (dravonis_kind)bad[i], 200, NULL) == DRAVONIS_ERR_ARGUMENT);
        /* Some of these numbers, such as 2, are real results with a text of their own, so only
           those outside the range of results are wanted as unknown. */
        if (bad[i] < 0 || bad[i] > DRAVONIS_ERR_UNRESTORED) {
            CHECK_TEXT(dravonis_result_text((dravonis_result)bad[i]), "unknown result");
        }
    }
}

/* ---- Two threads, two discs ---------------------------------------------------- */

static pthread_mutex_t meeting = PTHREAD_MUTEX_INITIALIZER;
/* Signalled when arrived changes. Both are used only with the mutex above held. */
static pthread_cond_t arrived_changed = PTHREAD_COND_INITIALIZER;
static int arrived;

/* What one thread needs and what it leaves behind. The main thread fills image before the start
   and reads the rest only after the join, so no lock is needed for these fields. */
typedef struct thread_scan {
    const char *image;
    text lines;
    /* Set at the first row, so that a scan waits at the meeting once and not at each row. */
    int met;
    dravonis_result result;
    dravonis_scan_summary summary;
} thread_scan;

/* Each scan waits at its first row until the other is at its first row
 * too: both walks are under way at once, whatever the scheduler does. */
static int meet_then_add(void *context, const dravonis_sector *s)
{
    thread_scan *t = context;
    /* Both images must list at least one row: a scan without any would not arrive here, and the
       other would go on waiting. */
    if (!t->met) {
        t->met = 1;
        pthread_mutex_lock(&meeting);
        ++arrived;
        pthread_cond_broadcast(&arrived_changed);
        /* A wait may return without a signal, so the count is tested again each time. The one who
           arrives second finds 2 and does not wait. */
        while (arrived < 2)
            pthread_cond_wait(&arrived_changed, &meeting);
        pthread_mutex_unlock(&meeting);
    }
    return add_line(&t->lines, s);
}

/* The body of a thread: opens its image, scans it with two worker threads and closes it. It leaves
   the checking to the main thread, so the failure count is not touched from two threads. */
static void *scan_thread(void *context)
{
    thread_scan *t = context;
    dravonis_disc *disc = NULL;
    dravonis_callbacks callbacks = {meet_then_add, NULL, NULL};
    callbacks.context = t;
    append(&t->lines, "");
    t->result = dravonis_disc_open(t->image, DRAVONIS_OPEN_READ, NULL, &disc);
    if (t->result == DRAVONIS_OK)
        t->result = dravonis_disc_scan(disc, 2, &callbacks, &t->summary);
    /* Reached after a failed open as well, when disc is still NULL. */
    dravonis_disc_close(disc);
    return NULL;
}

static void test_two_threads(void)
{
    thread_scan scans[2] = {{NULL, {0}, 0, DRAVONIS_OK, {.size = sizeof(dravonis_scan_summary)}},
                            {NULL, {0}, 0, DRAVONIS_OK, {.size = sizeof(dravonis_scan_summary)}}};
    pthread_t threads[2];
    text expected[2];
    int i;
    /* The paths are made before the threads start, because path_of has no lock, and both stay
       valid as no further path is asked for. */
    scans[0].image = path_of("a.bin");
    scans[1].image = path_of("iso.cue");
    expected[0] = run(1, "scan a.bin");
    expected[1] = run(1, "scan iso.cue");
    for (i = 0; i < 2; ++i)
        CHECK(pthread_create(&threads[i], NULL, scan_thread, &scans[i]) == 0);
    for (i = 0; i < 2; ++i)
        pthread_join(threads[i], NULL);
    /* Both threads have ended by now, so their rows and summaries can be read without a lock. */
    for (i = 0; i < 2; ++i) {
        CHECK(scans[i].result == DRAVONIS_OK && scans[i].met);
        CHECK_TEXT(scans[i].lines.bytes, expected[i].bytes);
        free(scans[i].lines.bytes);
        free(expected[i].bytes);
    }
    /* The same totals as in the scans made one at a time. */
    CHECK(scans[0].summary.listed == 12 && scans[1].summary.listed == 6);
}

/* ---- Structs that grow: the caller's size ------------------------------------ */

/* Room for any sized struct and the bytes after it, aligned for each. */
typedef union sized_room {
    /* These members are here for alignment only. The structs are addressed through bytes, from
       offset 0, and each has to be smaller than its 1024 bytes so that some pattern is left behind
       it. */
    uint64_t u;
    void *p;
    long double ld;
    unsigned char bytes[1024];
} sized_room;

/* Gives the entry points one shape, so that a table can hold them. sized is the struct under test,
   whatever its type; the disc may be left unused. */
typedef dravonis_result (*sized_call_fn)(dravonis_disc *disc, void *sized);

static dravonis_result call_check(dravonis_disc *disc, void *sized)
{
    /* All zero, which the check reports as a missing sector while still returning OK. That is
       enough to have the struct filled. */
    static const uint8_t sector[DRAVONIS_SECTOR_SIZE];
    (void)disc;
    return dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE1, 200, sized);
}

static dravonis_result call_open(dravonis_disc *disc, void *sized)
{
    /* Opens a disc of its own, so the one passed in plays no part. If the open is refused, opened
       stays NULL. */
    dravonis_disc *opened = NULL;
    const dravonis_result result = dravonis_disc_open("iso.cue", DRAVONIS_OPEN_READ, sized, &opened);
    (void)disc;
    dravonis_disc_close(opened);
    return result;
}

static dravonis_result call_scan(dravonis_disc *disc, void *sized)
{
    return dravonis_disc_scan(disc, 0, NULL, sized);
}

static dravonis_result call_repair_options(dravonis_disc *disc, void *sized)
{
    return dravonis_disc_repair(disc, sized, NULL, NULL);
}

static dravonis_result call_repair_summary(dravonis_disc *disc, void *sized)
{
    return dravonis_disc_repair(disc, NULL, NULL, sized);
}

static dravonis_result call_extract(dravonis_disc *disc, void *sized)
{
    uint64_t needed = 0;
    /* Only the size is asked for, so no buffer is needed, and the report is the struct under test. */
    return dravonis_disc_extract(disc, "/README.TXT", 0, NULL, 0, &needed, NULL, sized);
}

static dravonis_result call_extract_to_file(dravonis_disc *disc, void *sized)
{
    /* force is 1, so a file left by another call would not be the reason for a refusal. */
    return dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "sized_out.txt", 1, NULL, sized);
}

static dravonis_result call_replace_options(dravonis_disc *disc, void *sized)
{
    return dravonis_disc_replace(disc, "/README.TXT", sized, NULL, NULL);
}

static dravonis_result call_replace_summary(dravonis_disc *disc, void *sized)
{
    /* Without options there is nothing to write. For this row a wrong size has to be noticed by
       the struct's name in the message, as the missing source is wrong too. */
    return dravonis_disc_replace(disc, "/README.TXT", NULL, NULL, sized);
}

static dravonis_result call_patch_options(dravonis_disc *disc, void *sized)
{
    return dravonis_disc_patch(disc, sized, NULL, NULL);
}

static dravonis_result call_patch_summary(dravonis_disc *disc, void *sized)
{
    /* The missing options are an argument error in themselves, so here too the name in the message
       is what shows that the size was looked at. */
    return dravonis_disc_patch(disc, NULL, NULL, sized);
}

/* Each sized struct at an entry point that takes it; `writes` when a call that
 * succeeds would write the image. */
static const struct {
    /* The text that has to occur in the message when the size is refused. */
    const char *name;
    size_t size;
    sized_call_fn call;
    /* input is 1 for structs that the library reads and 0 for those it fills. Rows with writes set
       are left out where the call is meant to succeed. */
    int input, writes;
} sized_cases[] = {
    {"dravonis_check", sizeof(dravonis_check), call_check, 0, 0},
    {"dravonis_open_options", sizeof(dravonis_open_options), call_open, 1, 0},
    {"dravonis_scan_summary", sizeof(dravonis_scan_summary), call_scan, 0, 0},
    {"dravonis_repair_options", sizeof(dravonis_repair_options), call_repair_options, 1, 1},
    {"dravonis_repair_summary", sizeof(dravonis_repair_summary), call_repair_summary, 0, 1},
    {"dravonis_extract_report", sizeof(dravonis_extract_report), call_extract, 0, 0},
    {"dravonis_extract_report", sizeof(dravonis_extract_report), call_extract_to_file, 0, 0},
    {"dravonis_replace_options", sizeof(dravonis_replace_options), call_replace_options, 1, 1},
    {"dravonis_replace_summary", sizeof(dravonis_replace_summary), call_replace_summary, 0, 1},
    {"dravonis_patch_options", sizeof(dravonis_patch_options), call_patch_options, 1, 1},
    {"dravonis_patch_summary", sizeof(dravonis_patch_summary), call_patch_summary, 0, 1},
};

/* The room filled with a pattern, the struct's size field set to size. */
static void fill_room(sized_room *room, size_t size)
{
    /* 0xA5 in each byte makes a write visible, be it inside the struct or behind it. */
    memset(room->bytes, 0xA5, sizeof room->bytes);
    /* The size field is taken to be the first member of each struct. memcpy sets it without naming
       a struct type. */
    memcpy(room->bytes, &size, sizeof size);
}

/* A size the library does not know (none at all, the size field alone, a
 * byte more than this header's struct, any number) is an argument error:
 * worded with the struct's name, nothing written, not the image, not the
 * caller's bytes. */
static void test_unknown_struct_sizes(void)
{
    size_t c, b;
    dravonis_disc *disc = NULL;
    copy_file("iso.bin", "sized.bin");
    /* Open for repair, so that the calls which could write are refused for the size and not for
       the access. */
    CHECK(dravonis_disc_open("sized.bin", DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    for (c = 0; c < sizeof sized_cases / sizeof sized_cases[0]; ++c) {
        /* Nothing, only the size field, one byte too many, and the largest size_t, which would
           show up any sum on the size that wraps round. */
        const size_t bad[] = {0, sizeof(size_t), sized_cases[c].size + 1, (size_t)-1};
        for (b = 0; b < sizeof bad / sizeof bad[0]; ++b) {
            sized_room room, before;
            fill_room(&room, bad[b]);
            /* Taken after the size is set, so the comparison covers the whole room, the size field
               included. */
            before = room;
            CHECK(sized_cases[c].call(disc, room.bytes) == DRAVONIS_ERR_ARGUMENT);
            CHECK(strstr(dravonis_last_message(), sized_cases[c].name) != NULL);
            CHECK(memcmp(room.bytes, before.bytes, sizeof room.bytes) == 0);
        }
    }
    /* Still open as it was, and nothing written anywhere. */
    CHECK(dravonis_disc_scan(disc, 0, NULL, NULL) == DRAVONIS_OK);
    dravonis_disc_close(disc);
    CHECK(same_bytes("sized.bin", "iso.bin"));
    CHECK(access("sized_out.txt", F_OK) != 0);
}

/* This header's size: a summary is filled up to it and not a byte past it,
 * its size as the caller set it; options are read (here all zero: the
 * defaults). */
static void test_struct_sizes_of_this_header(void)
{
    size_t c;
    for (c = 0; c < sizeof sized_cases / sizeof sized_cases[0]; ++c) {
        const size_t size = sized_cases[c].size;
        dravonis_disc *disc = NULL;
        sized_room room;
        size_t i, got;
        int past_untouched = 1;
        if (sized_cases[c].writes)
            continue;
        fill_room(&room, size);
        /* Options are read, so the pattern would count as settings. They are zeroed for the
           defaults, which wipes the size too, so it is put back. The bytes behind the struct keep
           the pattern. */
        if (sized_cases[c].input) {
            memset(room.bytes, 0, size);
            memcpy(room.bytes, &size, sizeof size);
        }
        remove("sized_out.txt");
        CHECK(dravonis_disc_open("iso.cue", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
        CHECK(sized_cases[c].call(disc, room.bytes) == DRAVONIS_OK);
        dravonis_disc_close(disc);
        /* Read back with memcpy, as it was written, to see that filling the struct left the
           caller's size alone. */
        memcpy(&got, room.bytes, sizeof got);
        CHECK(got == size);
        /* Checks from the first byte after the struct to the end of the room. */
        for (i = size; i < sizeof room.bytes; ++i)
            past_untouched = past_untouched && room.bytes[i] == 0xA5;
        CHECK(past_untouched);
    }
}

/* The header's version is the library's, in #if and at run time. */
#if DRAVONIS_VERSION_NUMBER != DRAVONIS_VERSION_MAJOR * 10000 + DRAVONIS_VERSION_MINOR * 100 + DRAVONIS_VERSION_PATCH
#error "DRAVONIS_VERSION_NUMBER is not its parts"
#endif
static void test_version(void)
{
    char numbers[32];
    /* Only major and minor are compared with the start of the text; the full number is compared on
       the next line. */
    snprintf(numbers, sizeof numbers, "%d.%d", DRAVONIS_VERSION_MAJOR, DRAVONIS_VERSION_MINOR);
    CHECK(dravonis_version_number() == DRAVONIS_VERSION_NUMBER);
    CHECK(strncmp(dravonis_version(), numbers, strlen(numbers)) == 0);
}

/* ---- Patches ---------------------------------------------------------------------- */

/* Five bytes into the data of sector 200, a sound Form 1 sector of
 * /DATA/LEVEL1.BIN: an IPS patch. */
static const uint8_t form1_ips[] = {'P', 'A', 'T', 'C', 'H', 0x01, 0xCB, 0x78, 0x00, 0x05,
                                    'H', 'O', 'L', 'A', '!', 'E', 'O', 'F'};

/* In place and into a new file: the image the command line's patch makes
 * from the same patch, the summary its numbers. */
static void test_patch(void)
{
    dravonis_disc *disc = NULL;
    dravonis_patch_options o = {.size = sizeof o};
    dravonis_patch_summary s = {.size = sizeof s};
    text cli_made;
    /* The record's offset 0x01CB78 is 117624, which is (200 - 150) * 2352 + 24, the first user
       data byte of sector 200. The length 5 that follows is that of "HOLA!". */
    write_all("fix.ips", form1_ips, sizeof form1_ips);
    copy_file("iso.bin", "cli_patched.bin");
    cli_made = run(2, "patch cli_patched.bin fix.ips");
    copy_file("iso.bin", "api_patched.bin");
    o.patch_path = "fix.ips";
    CHECK(dravonis_disc_open("api_patched.bin", DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_patch(disc, &o, NULL, &s) == DRAVONIS_OK);
    /* Five changed bytes lie in one sector, whose EDC and parity have to be made anew, so one
       sector is regenerated and written. IPS carries nothing to recognise its base by, hence
       base_checked is 0. */
    CHECK(s.format == DRAVONIS_PATCH_IPS && !s.base_checked && s.bytes_changed == 5 && s.sectors == 1 &&
          s.regenerated == 1 && s.left == 0 && s.written == 1);
    dravonis_disc_close(disc);
    CHECK(same_bytes("api_patched.bin", "cli_patched.bin") && !same_bytes("api_patched.bin", "iso.bin"));
    remove("api_out.bin");
    /* With an output path the image is only read, so the open for reading below is enough. */
    o.out_path = "api_out.bin";
    CHECK(dravonis_disc_open("iso.bin", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_patch(disc, &o, NULL, &s) == DRAVONIS_OK);
    dravonis_disc_close(disc);
    CHECK(same_bytes("api_out.bin", "cli_patched.bin"));
    free(cli_made.bytes);
}

/* A PPF 2.0 patch whose block check is another image's: refused in the
 * command line's words, nothing written; in place needs DRAVONIS_OPEN_REPAIR. */
static void test_patch_refusals(void)
{
    /* Sized as the parts of the patch: 56 bytes of header, 4 for a length, a block of 1024 to
       compare with the image, and one record of 6. Static, so what is not set below is zero. */
    static uint8_t ppf[56 + 4 + 1024 + 6];
    dravonis_disc *disc = NULL;
    dravonis_patch_options o = {.size = sizeof o};
    text said;
    memcpy(ppf, "PPF20\x01", 6);
    memset(ppf + 6, ' ', 50);
    /* The block starts at 60, after the header and the length. Filled with 0xEE it does not match
       the image, which is what the refusal rests on. */
    memset(ppf + 60, 0xEE, 1024);
    /* The record's offset takes four bytes with the lowest first, so 0x10 and three zeros are 16.
       The count follows at + 4 and the new byte at + 5. */
    ppf[56 + 4 + 1024] = 0x10; /* a record: 1 byte at offset 16 */
    ppf[56 + 4 + 1024 + 4] = 1;
    ppf[56 + 4 + 1024 + 5] = 0x42;
    write_all("other.ppf", ppf, sizeof ppf);
    copy_file("iso.bin", "refused.bin");
    /* Asked before the disc is opened for repair, as the lock would otherwise be what the command
       complains about. */
    said = cli_refusal("patch refused.bin other.ppf");
    o.patch_path = "other.ppf";
    CHECK(dravonis_disc_open("refused.bin", DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_patch(disc, &o, NULL, NULL) == DRAVONIS_ERR_REFUSED);
    CHECK(strcmp(dravonis_last_message(), said.bytes) == 0);
    CHECK(dravonis_disc_patch(disc, NULL, NULL, NULL) == DRAVONIS_ERR_ARGUMENT);
    dravonis_disc_close(disc);
    CHECK(same_bytes("refused.bin", "iso.bin"));
    /* A patch that would apply, so that the access is the only thing wrong in the next call. */
    write_all("fix.ips", form1_ips, sizeof form1_ips);
    o.patch_path = "fix.ips";
    CHECK(dravonis_disc_open("refused.bin", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_patch(disc, &o, NULL, NULL) == DRAVONIS_ERR_STATE);
    dravonis_disc_close(disc);
    CHECK(same_bytes("refused.bin", "iso.bin"));
    free(said.bytes);
}

/* A stop asked at the first write: nothing written, the disc finished; a
 * stop while the backup is written: no backup left, nothing written. */
static void test_patch_stops(void)
{
    dravonis_disc *disc = NULL;
    dravonis_patch_options o = {.size = sizeof o};
    dravonis_patch_summary s = {.size = sizeof s};
    /* stop_at_once expects an int here. It counts extract questions only, so its value says
       nothing in this case and is not checked. */
    int asked = 0;
    dravonis_callbacks callbacks = {NULL, stop_at_once, NULL};
    callbacks.context = &asked;
    write_all("fix.ips", form1_ips, sizeof form1_ips);
    copy_file("iso.bin", "stopped_patch.bin");
    o.patch_path = "fix.ips";
    CHECK(dravonis_disc_open("stopped_patch.bin", DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_patch(disc, &o, &callbacks, &s) == DRAVONIS_ERR_STOPPED);
    /* The patch was worked out before the stop: one sector is planned and none written. */
    CHECK(s.written == 0 && s.sectors == 1);
    dravonis_disc_close(disc);
    CHECK(same_bytes("stopped_patch.bin", "iso.bin"));
    remove("stopped_patch.bak");
    o.backup_path = "stopped_patch.bak";
    /* Opened anew, since the disc was closed after the first stop. */
    CHECK(dravonis_disc_open("stopped_patch.bin", DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_patch(disc, &o, &callbacks, &s) == DRAVONIS_ERR_STOPPED);
    dravonis_disc_close(disc);
    CHECK(same_bytes("stopped_patch.bin", "iso.bin"));
    CHECK(access("stopped_patch.bak", F_OK) != 0);
}

/* ---- The cases, by name ------------------------------------------------------------ */

/* tests/api/CMakeLists.txt makes a test of each, reading this table: one
 * line a case. */
static const struct {
    /* Matched as a whole against the CASE argument, so names must be unique: the search ends at
       the first match. */
    const char *name;
    void (*run)(void);
} cases[] = {
    {"Sectors", test_sectors},
    {"Scans", test_scans},
    {"Files", test_files},
    {"ExtractEachFileInEachForm", test_extract_each_file_in_each_form},
    {"ExtractPathAsExtractTakesIt", test_extract_path_as_extract_takes_it},
    {"ExtractShortBuffer", test_extract_short_buffer},
    {"ExtractUnknownPathAndDirectory", test_extract_unknown_path_and_directory},
    {"ExtractExistingTargets", test_extract_existing_targets},
    {"ExtractStops", test_extract_stops},
    {"ExtractTargetsOfTheImageAndSpecialFiles", test_targets},
    {"Merge", test_merge},
    {"MergeRefusals", test_merge_refusals},
    {"ReplaceFromBuffer", test_replace_from_buffer},
    {"ReplaceFromFile", test_replace_from_file},
    {"ReplaceRefusals", test_replace_refusals},
    {"ReplaceStops", test_replace_stops},
    {"ReplaceNeedsRepairAccess", test_replace_needs_repair_access},
    {"Patch", test_patch},
    {"PatchRefusals", test_patch_refusals},
    {"PatchStops", test_patch_stops},
    {"RepairsAsTheCommandLine", test_repairs},
    {"RepairXaFormBits", test_xa_form_bits},
    {"RepairChosenSectors", test_chosen_sectors},
    {"RefusedOpens", test_refused_opens},
    {"RefusedRepairs", test_refused_repairs},
    {"HeldAndReadOnlyDiscs", test_held_and_read_only_discs},
    {"ScatteredHeaders", test_scattered_headers},
    {"TwoImageFiles", test_two_image_files},
    {"PlainArgumentsAndNames", test_plain_arguments_and_names},
    {"ScanStops", test_scan_stops},
    {"RepairStopsAfterFirstWrite", test_repair_stops_after_first_write},
    {"RepairStopsWhileBackingUp", test_repair_stops_while_backing_up},
    {"NoteOfAnotherBase", test_note_of_another_base},
    {"FirstAddressAndFrom", test_first_address_and_from},
    {"TrackNotOnDisc", test_track_not_on_disc},
    {"TrackGivenTwice", test_track_given_twice},
    {"EnumArguments", test_enum_arguments},
    {"TwoThreads", test_two_threads},
    {"UnknownStructSizes", test_unknown_struct_sizes},
    {"StructSizesOfThisHeader", test_struct_sizes_of_this_header},
    {"Version", test_version},
};

/* Makes the work folder (WORK_FOLDER/api_test.CASE.PID) and the sample
 * images in it, and goes there; 0 on success. */
static int enter_work_folder(const char *below, const char *name)
{
    text made;
    /* The case name and the process id keep cases that run at the same time out of each other's
       files. */
    snprintf(work, sizeof work, "%s/api_test.%s.%ld", below, name, (long)getpid());
    /* A folder left by an earlier process with the same id is used again. */
    if (mkdir(work, 0755) != 0 && errno != EEXIST) {
        perror(work);
        return 1;
    }
    /* From here on bare names mean files in the work folder, which the cases rely on so that
       messages of the library and the command line name files alike. */
    if (chdir(work) != 0) {
        perror(work);
        return 1;
    }
    /* The output is fetched only to be freed; whether the sample was made shows when a case opens
       it. The iso sample below brings iso.cue with it, through --cue. */
    made = run(2, "sample a.bin");
    free(made.bytes);
    made = run(2, "sample iso.bin --iso --cue");
    free(made.bytes);
    return 0;
}

/* Runs a single case and leaves the exit status to finish. A wrong call, an unknown case or a work
   folder that cannot be entered gives 2 before any case has run. */
int main(int argc, char **argv)
{
    size_t c;
    if (argc != 4) {
        fprintf(stderr, "usage: api_test WORK_FOLDER DRAVONIS_CLI CASE\n");
        return 2;
    }
    /* Has to be set before enter_work_folder, which already runs the command line to make the
       samples. */
    cli = argv[2];
    /* The loop has no body: it stops at the matching entry, or with c at the length of the table
       when there is none. */
    for (c = 0; c < sizeof cases / sizeof cases[0] && strcmp(cases[c].name, argv[3]) != 0; ++c)
        ;
    if (c == sizeof cases / sizeof cases[0]) {
        fprintf(stderr, "api_test: no case %s\n", argv[3]);
        return 2;
    }
    if (enter_work_folder(argv[1], argv[3]) != 0)
        return 2;
    cases[c].run();
    return finish(work);
}
