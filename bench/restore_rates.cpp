// How often CorrectForm1Sector and CorrectMode1Sector give back the original
// sector, class of damage by class (tests/codec/damage_classes.h), and what
// each call costs on one thread. Prints one Markdown table row per class and
// kind: restored, left (refused), wrong (a sector other than the original:
// must stay 0) and the mean time of a call that restored and of one that
// refused.
//   build/bench/restore_rates [sectors per class, default 20000]
#include <dravonis/codec.h>
#include "damage_classes.h"
#include "machine_info.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

struct Kind {
    const char *name;
    int kind;
    int (*correct)(uint8_t *, uint32_t);
};

const Kind kKinds[] = {
    {"Form 1", SECTOR_MODE2_FORM1, CorrectForm1Sector},
    {"Mode 1", SECTOR_MODE1, CorrectMode1Sector},
};

struct Tally {
    long restored = 0, left = 0, wrong = 0;
    double restoredSeconds = 0, leftSeconds = 0;
};

// Random user data with a Form 1 subheader, built for the address.
void BuildRandomSector(uint8_t *s, const Kind &kind, uint32_t address, std::mt19937 &rng)
{
    for (int i = 0; i < CD_SECTOR_SIZE; ++i)
        s[i] = static_cast<uint8_t>(rng());
    s[18] &= static_cast<uint8_t>(~0x20);
    memcpy(s + 20, s + 16, 4);
    BuildSector(s, kind.kind, static_cast<int>(address));
}

Tally Measure(const Kind &kind, const damage::Class &damageClass, int sectors, unsigned seed)
{
    std::mt19937 rng(seed);
    Tally tally;
    uint8_t original[CD_SECTOR_SIZE], damaged[CD_SECTOR_SIZE], work[CD_SECTOR_SIZE];
    for (int n = 0; n < sectors; ++n) {
        const uint32_t address = 150 + static_cast<uint32_t>(rng() % 330000);
        BuildRandomSector(original, kind, address, rng);
        memcpy(damaged, original, CD_SECTOR_SIZE);
        damageClass.damage(damaged, rng);
        memcpy(work, damaged, CD_SECTOR_SIZE);
        const auto start = std::chrono::steady_clock::now();
        const int result = kind.correct(work, address);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result < 0) {
            ++tally.left;
            tally.leftSeconds += seconds;
        } else if (memcmp(work, original, CD_SECTOR_SIZE) == 0) {
            ++tally.restored;
            tally.restoredSeconds += seconds;
        } else {
            ++tally.wrong;
        }
    }
    return tally;
}

double Microseconds(double seconds, long count)
{
    return count ? seconds * 1e6 / static_cast<double>(count) : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    const int sectors = argc > 1 ? atoi(argv[1]) : 20000;
    printf("cpu: %s; kernels: %s; %d sectors per class and kind\n\n", CpuModel().c_str(), SelectedKernels().c_str(),
           sectors);
    printf("| damage | kind | restored | left | wrong | us restored | us left |\n");
    printf("|---|---|---|---|---|---|---|\n");
    unsigned seed = 1;
    for (const damage::Class &c : damage::kClasses) {
        for (const Kind &kind : kKinds) {
            const Tally t = Measure(kind, c, sectors, seed++);
            printf("| %s | %s | %.1f%% | %.1f%% | %ld | %.1f | %.1f |\n", c.name, kind.name,
                   100.0 * static_cast<double>(t.restored) / sectors, 100.0 * static_cast<double>(t.left) / sectors,
                   t.wrong, Microseconds(t.restoredSeconds, t.restored), Microseconds(t.leftSeconds, t.left));
            fflush(stdout);
        }
    }
    return 0;
}
