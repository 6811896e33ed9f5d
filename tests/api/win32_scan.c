/* dravonis.dll from a Windows program: loaded by name with LoadLibrary and
 * its functions found with GetProcAddress, or (DRAVONIS_IMPORT_LIBRARY)
 * linked through its import library. Scans the image of its argument and
 * prints each listed sector and its file, then the counts:
 *   win32_scan IMAGE
 *   win32_scan --japanese     (the image named in Japanese, given in UTF-8; then
 *                              its /DATA/LEVEL1.BIN written to a file named in
 *                              Japanese, through a backslash, twice: the second
 *                              time refused)
 *   172 /
 *   ...
 *   examined 178, listed 6 */
#include <dravonis/dravonis.h>

#include <stdio.h>
#include <string.h>
#include <windows.h>

typedef dravonis_result (*open_fn)(const char *, dravonis_access, const dravonis_open_options *, dravonis_disc **);
typedef dravonis_result (*scan_fn)(dravonis_disc *, int, const dravonis_callbacks *, dravonis_scan_summary *);
typedef void (*close_fn)(dravonis_disc *);
typedef const char *(*message_fn)(void);
typedef dravonis_result (*extract_fn)(dravonis_disc *, const char *, int, const char *, int,
                                      const dravonis_callbacks *, dravonis_extract_report *);

static int print_sector(void *context, const dravonis_sector *s)
{
    (void)context;
    printf("%u %s\n", (unsigned)s->address, s->path ? s->path : "-");
    return 0;
}

int main(int argc, char **argv)
{
    open_fn open_disc;
    scan_fn scan_disc;
    close_fn close_disc;
    message_fn last_message;
    extract_fn extract_to_file;
    dravonis_disc *disc = NULL;
    dravonis_callbacks callbacks = {print_sector, NULL, NULL};
    dravonis_scan_summary summary = {.size = sizeof summary};
    dravonis_result result;
    if (argc != 2) {
        fprintf(stderr, "usage: win32_scan IMAGE\n");
        return 2;
    }
#ifdef DRAVONIS_IMPORT_LIBRARY
    open_disc = dravonis_disc_open;
    scan_disc = dravonis_disc_scan;
    close_disc = dravonis_disc_close;
    last_message = dravonis_last_message;
    extract_to_file = dravonis_disc_extract_to_file;
#else
    {
        HMODULE library = LoadLibraryW(L"dravonis.dll");
        if (!library) {
            fprintf(stderr, "LoadLibrary(dravonis.dll) failed: %lu\n", (unsigned long)GetLastError());
            return 3;
        }
        /* Through a cast to a generic function pointer: FARPROC to another
         * function type is what GetProcAddress is for. */
        open_disc = (open_fn)(void (*)(void))GetProcAddress(library, "dravonis_disc_open");
        scan_disc = (scan_fn)(void (*)(void))GetProcAddress(library, "dravonis_disc_scan");
        close_disc = (close_fn)(void (*)(void))GetProcAddress(library, "dravonis_disc_close");
        last_message = (message_fn)(void (*)(void))GetProcAddress(library, "dravonis_last_message");
        extract_to_file = (extract_fn)(void (*)(void))GetProcAddress(library, "dravonis_disc_extract_to_file");
        if (!open_disc || !scan_disc || !close_disc || !last_message || !extract_to_file) {
            fprintf(stderr, "dravonis.dll lacks a function of the API\n");
            return 3;
        }
    }
#endif
    /* A name that no ANSI code page of the test holds, in UTF-8 as the
     * API takes every path: "\u30C7\u30A3\u30B9\u30AF.bin". */
    result = open_disc(strcmp(argv[1], "--japanese") == 0 ? "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.bin"
                                                          : argv[1],
                       DRAVONIS_OPEN_READ, NULL, &disc);
    if (result == DRAVONIS_OK) {
        result = scan_disc(disc, 0, &callbacks, &summary);
        if (result == DRAVONIS_OK && strcmp(argv[1], "--japanese") == 0) {
            /* ".\\" then U+30D5 U+30A1 U+30A4 U+30EB ".bin", in UTF-8 */
            const char *out = ".\\\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.bin";
            dravonis_extract_report report = {.size = sizeof report};
            result = extract_to_file(disc, "/DATA/LEVEL1.BIN", DRAVONIS_FORM_USER_DATA, out, 0, NULL, &report);
            if (result == DRAVONIS_OK) {
                printf("extracted %llu\n", (unsigned long long)report.bytes);
                if (extract_to_file(disc, "/DATA/LEVEL1.BIN", DRAVONIS_FORM_USER_DATA, out, 0, NULL, &report) ==
                    DRAVONIS_ERR_REFUSED)
                    printf("refused again\n");
            }
        }
        close_disc(disc);
    }
    if (result != DRAVONIS_OK) {
        fprintf(stderr, "%s\n", last_message());
        return 1;
    }
    printf("examined %llu, listed %llu\n", (unsigned long long)summary.examined, (unsigned long long)summary.listed);
    return 0;
}
