/* A program built with this header, run with a library whose every sized
 * struct has grown a field (tests/api/grow_header.cmake): each struct the
 * program hands over ends where a guard page begins, so a library that read
 * or wrote one byte past what the program's struct has would crash it. The
 * calls give the same answers as with a library of the program's own
 * header; the newer library also takes its own, larger size, and nothing
 * larger.
 *
 *   older_struct_sizes WORK_FOLDER DRAVONIS_CLI */
#define _DEFAULT_SOURCE /* MAP_ANONYMOUS */

#include "tests/api/c_check.h"

#include <dravonis/dravonis.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

/* The grown library's field past each of this header's structs. */
enum { ADDED = sizeof(uint64_t) };

/* size bytes, zeroed, right before a page that may not be touched (the
 * structs' sizes are multiples of their 8-byte alignment; a size that is
 * not one ends a few bytes short of the page, still aligned); the struct's
 * size field set to sized (the program's sizeof, or another). */
static void *before_guard(size_t size, size_t sized)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    unsigned char *pages = mmap(NULL, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    unsigned char *at;
    if (pages == MAP_FAILED || mprotect(pages + page, page, PROT_NONE) != 0)
        abort();
    at = pages + page - ((size + 7) & ~(size_t)7);
    memset(at, 0, size);
    memcpy(at, &sized, sizeof sized);
    return at;
}

static int run(const char *cli, const char *arguments)
{
    char command[2048];
    snprintf(command, sizeof command, "'%s' %s >/dev/null 2>&1", cli, arguments);
    return system(command);
}

static void sector_check(void)
{
    static const uint8_t sector[DRAVONIS_SECTOR_SIZE];
    dravonis_check *check = before_guard(sizeof *check, sizeof *check);
    CHECK(dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE1, 200, check) == DRAVONIS_OK);
    CHECK(check->size == sizeof *check && check->listed && check->sector_class == DRAVONIS_CLASS_MISSING);
}

static void open_and_scan(void)
{
    dravonis_open_options *options = before_guard(sizeof *options, sizeof *options);
    dravonis_scan_summary *summary = before_guard(sizeof *summary, sizeof *summary);
    dravonis_disc *disc = NULL;
    CHECK(dravonis_disc_open("iso.cue", DRAVONIS_OPEN_READ, options, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_scan(disc, 0, NULL, summary) == DRAVONIS_OK);
    CHECK(summary->size == sizeof *summary && summary->examined == 178 && summary->listed == 6 &&
          summary->file_system == 1);
    dravonis_disc_close(disc);
}

static void extract(void)
{
    dravonis_extract_report *report = before_guard(sizeof *report, sizeof *report);
    dravonis_disc *disc = NULL;
    uint64_t needed = 0;
    CHECK(dravonis_disc_open("iso.cue", DRAVONIS_OPEN_READ, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_extract(disc, "/README.TXT", 0, NULL, 0, &needed, NULL, report) == DRAVONIS_OK);
    CHECK(dravonis_disc_extract_to_file(disc, "/README.TXT", 0, "README.TXT", 0, NULL, report) == DRAVONIS_OK);
    CHECK(report->size == sizeof *report && report->bytes == 3000 && report->trouble_count == 0);
    dravonis_disc_close(disc);
}

static void repair(void)
{
    dravonis_repair_options *options = before_guard(sizeof *options, sizeof *options);
    dravonis_repair_summary *summary = before_guard(sizeof *summary, sizeof *summary);
    dravonis_disc *disc = NULL;
    options->mode = DRAVONIS_REPAIR_CORRECT;
    options->backup_path = "a.dvb";
    CHECK(dravonis_disc_open("a.bin", DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_repair(disc, options, NULL, summary) == DRAVONIS_OK);
    CHECK(summary->size == sizeof *summary && summary->chosen == 12 && summary->regenerated == 10 &&
          summary->corrected == 2 && summary->failed == 0);
    dravonis_disc_close(disc);
}

static void replace(void)
{
    static const uint8_t bytes[2500];
    dravonis_replace_options *options = before_guard(sizeof *options, sizeof *options);
    dravonis_replace_summary *summary = before_guard(sizeof *summary, sizeof *summary);
    dravonis_disc *disc = NULL;
    options->bytes = bytes;
    options->byte_count = sizeof bytes;
    CHECK(dravonis_disc_open("iso.bin", DRAVONIS_OPEN_REPAIR, NULL, &disc) == DRAVONIS_OK);
    CHECK(dravonis_disc_replace(disc, "/README.TXT", options, NULL, summary) == DRAVONIS_OK);
    CHECK(summary->size == sizeof *summary && summary->new_size == 2500 && summary->written == 3);
    dravonis_disc_close(disc);
}

/* The newer library's own size is one it knows (the field it added at its
 * default, 0); a size past its own is not. */
static void newer_sizes(void)
{
    static const uint8_t sector[DRAVONIS_SECTOR_SIZE];
    const size_t own = sizeof(dravonis_check) + ADDED;
    dravonis_check *check = before_guard(own, own);
    dravonis_disc *disc = NULL;
    CHECK(dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE1, 200, check) == DRAVONIS_OK);
    CHECK(check->size == own && check->listed);
    check = before_guard(own + 1, own + 1);
    CHECK(dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE1, 200, check) == DRAVONIS_ERR_ARGUMENT);
    CHECK(dravonis_disc_open("iso.cue", DRAVONIS_OPEN_READ,
                             before_guard(sizeof(dravonis_open_options) + ADDED,
                                          sizeof(dravonis_open_options) + ADDED),
                             &disc) == DRAVONIS_OK);
    dravonis_disc_close(disc);
}

int main(int argc, char **argv)
{
    char work[1024];
    if (argc != 3) {
        fprintf(stderr, "usage: older_struct_sizes WORK_FOLDER DRAVONIS_CLI\n");
        return 2;
    }
    snprintf(work, sizeof work, "%s/older_struct_sizes.%ld", argv[1], (long)getpid());
    if (mkdir(work, 0755) != 0 || chdir(work) != 0) {
        perror(work);
        return 2;
    }
    if (run(argv[2], "sample a.bin") != 0 || run(argv[2], "sample iso.bin --iso --cue") != 0) {
        fprintf(stderr, "the samples could not be made\n");
        return 2;
    }
    CHECK(dravonis_version_number() == DRAVONIS_VERSION_NUMBER);
    sector_check();
    open_and_scan();
    extract();
    repair();
    replace();
    newer_sizes();
    return finish(work);
}
