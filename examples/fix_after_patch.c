/* Fixes the error codes of a CD image after a patch: every sector a scan
 * lists gets codes that match its data as patched, and the sectors as they
 * were go to a backup first (`dravonis-cli restore IMAGE BACKUP` undoes it).
 *   fix_after_patch IMAGE BACKUP */
#include <dravonis/dravonis.h>

#include <stdio.h>

static int print_sector(void *context, const dravonis_sector *s)
{
    (void)context;
    printf("%u %s %s\n", (unsigned)s->address,
           s->outcome == DRAVONIS_OUTCOME_REGENERATED ? "regenerated" : "not written", s->path ? s->path : "");
    return 0; /* nonzero would stop the repair */
}

int main(int argc, char **argv)
{
    dravonis_disc *disc;
    /* Every options or summary struct starts with its size: the library then
     * reads and fills only as much as this program knows of it. */
    dravonis_repair_options options = {.size = sizeof options};
    dravonis_callbacks callbacks = {print_sector, NULL, NULL};
    dravonis_repair_summary done = {.size = sizeof done};
    dravonis_result result;
    if (argc != 3) {
        fprintf(stderr, "usage: fix_after_patch IMAGE BACKUP\n");
        return 2;
    }
    result = dravonis_disc_open(argv[1], DRAVONIS_OPEN_REPAIR, NULL, &disc);
    if (result == DRAVONIS_OK) {
        options.mode = DRAVONIS_REPAIR_REGENERATE; /* the patched data is what the codes must match */
        options.backup_path = argv[2];
        result = dravonis_disc_repair(disc, &options, &callbacks, &done);
        dravonis_disc_close(disc);
        printf("%llu sectors rewritten, %llu left, %llu failed\n", (unsigned long long)done.regenerated,
               (unsigned long long)done.left, (unsigned long long)done.failed);
    }
    if (result != DRAVONIS_OK)
        fprintf(stderr, "%s (%s)\n", dravonis_last_message(), dravonis_result_text(result));
    return result == DRAVONIS_OK ? 0 : 1;
}
