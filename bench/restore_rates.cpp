// How often CorrectForm1Sector and CorrectMode1Sector give back the original
// sector, class of damage by class (tests/codec/damage_classes.h), and what
// each call costs on one thread. Prints Markdown tables, one row per class,
// content and kind: restored, declined (of them: ambiguous, a second sound
// sector or the zero sector in reach), wrong (a sector other than the
// original: must stay 0), the share of sectors whose correction changed
// more than 8 bytes (each checked for a rival before it is kept), the mean
// time of a call that restored and of one that declined, and the time 99%
// of the calls took at most.
//   build/bench/restore_rates [sectors per row, default 20000]
// Tables: the classes on random sectors; dropouts (zeros) on random, sparse
// and zero-data sectors; Form 2 sectors whose form bit was lost; sectors
// between an original and a second sound sector (tests/codec/twin_sectors.h).
#include <dravonis/codec.h>
#include "damage_classes.h"
#include "machine_info.h"
#include "twin_sectors.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using SectorBytes = std::array<uint8_t, CD_SECTOR_SIZE>;

using Kind = damage::SectorCodes;
const Kind kKinds[] = {damage::kForm1Codes, damage::kMode1Codes};

struct Tally {
    long restored = 0, declined = 0, ambiguous = 0, wrong = 0, searched = 0;
    double restoredSeconds = 0, declinedSeconds = 0;
    std::vector<double> seconds; // of every call
};

// One case: the sector as recorded and as read, and its address.
struct Case {
    SectorBytes original, damaged;
    uint32_t address;
};

// Makes case n; false when the damage left the sector as it was (tried
// again with the next draw).
using MakeCase = std::function<bool(std::mt19937 &rng, Case &c)>;

void Count(const Kind &kind, const Case &c, Tally &tally)
{
    SectorBytes work = c.damaged;
    const auto start = std::chrono::steady_clock::now();
    const int result = kind.correct(work.data(), c.address);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    tally.seconds.push_back(seconds);
    if (result < 0) {
        ++tally.declined;
        tally.declinedSeconds += seconds;
        int bytes = 0, ambiguous = 0;
        kind.diagnose(c.damaged.data(), c.address, &bytes, &ambiguous);
        tally.ambiguous += ambiguous;
    } else if (work == c.original) {
        ++tally.restored;
        tally.restoredSeconds += seconds;
        tally.searched += result > 8;
    } else {
        ++tally.wrong;
    }
}

Tally Measure(const Kind &kind, const MakeCase &make, int sectors, unsigned seed)
{
    std::mt19937 rng(seed);
    Tally tally;
    Case c;
    for (int n = 0; n < sectors; ++n) {
        while (!make(rng, c)) {
        }
        Count(kind, c, tally);
    }
    return tally;
}

double Microseconds(double seconds, long count)
{
    return count ? seconds * 1e6 / static_cast<double>(count) : 0.0;
}

// The time that 99% of the calls took at most, in microseconds.
double P99(std::vector<double> seconds)
{
    if (seconds.empty())
        return 0.0;
    const size_t at = seconds.size() * 99 / 100;
    std::nth_element(seconds.begin(), seconds.begin() + static_cast<long>(at), seconds.end());
    return seconds[at] * 1e6;
}

double Percent(long count, int sectors)
{
    return 100.0 * static_cast<double>(count) / sectors;
}

void Header()
{
    printf("| damage | content | kind | restored | declined (ambiguous) | wrong | searched | us restored | us declined | us p99 |\n");
    printf("|---|---|---|---|---|---|---|---|---|---|\n");
}

void Row(const char *damage, const char *content, const Kind &kind, const Tally &t, int sectors)
{
    printf("| %s | %s | %s | %.1f%% | %.1f%% (%.1f%%) | %ld | %.1f%% | %.1f | %.1f | %.1f |\n", damage, content,
           kind.name, Percent(t.restored, sectors), Percent(t.declined, sectors), Percent(t.ambiguous, sectors),
           t.wrong, Percent(t.searched, sectors), Microseconds(t.restoredSeconds, t.restored),
           Microseconds(t.declinedSeconds, t.declined), P99(t.seconds));
    fflush(stdout);
}

uint32_t RandomAddress(std::mt19937 &rng)
{
    return 150 + static_cast<uint32_t>(rng() % 330000);
}

// A sector of the content, built as kind, damaged by the class.
MakeCase Damaged(const Kind &kind, const damage::Content &content, const damage::Class &damageClass)
{
    return [&kind, &content, &damageClass](std::mt19937 &rng, Case &c) {
        c.address = RandomAddress(rng);
        content.fill(c.original.data(), rng);
        BuildSector(c.original.data(), kind.kind, static_cast<int>(c.address));
        c.damaged = c.original;
        damageClass.damage(c.damaged.data(), rng);
        return c.damaged != c.original;
    };
}

// A Form 2 sector (XA audio's subheader, no EDC: zero) of the content,
// whose form bit both copies lost: it reads as Form 1, and no Form 1
// correction of it is right.
MakeCase LostFormBit(const damage::Content &content)
{
    return [&content](std::mt19937 &rng, Case &c) {
        c.address = RandomAddress(rng);
        content.fill(c.original.data(), rng);
        const uint8_t subheader[4] = {0x01, 0x01, 0x64, 0x04};
        for (int copy = 0; copy < 2; ++copy)
            memcpy(c.original.data() + 16 + 4 * copy, subheader, 4);
        BuildSector(c.original.data(), SECTOR_MODE2_FORM2, static_cast<int>(c.address));
        memset(c.original.data() + CD_FORM2_EDC_OFFSET, 0, CD_EDC_SIZE);
        c.damaged = c.original;
        c.damaged[18] &= static_cast<uint8_t>(~0x20);
        c.damaged[22] &= static_cast<uint8_t>(~0x20);
        return true;
    };
}

// A sector between an original of the content and a sound rival, nearer
// the original.
MakeCase NearerTheOriginal(const Kind &kind, const damage::Content &content, const rivals::Family &family)
{
    return [&kind, &content, &family](std::mt19937 &rng, Case &c) {
        c.address = RandomAddress(rng);
        content.fill(c.original.data(), rng);
        BuildSector(c.original.data(), kind.kind, static_cast<int>(c.address));
        const rivals::Setting setting = {kind.kind, c.address, kind.edcFirst, kind.edcLast};
        const rivals::Pair pair = family.make(c.original, setting, rng);
        if (pair.differing.empty())
            return false;
        c.damaged = rivals::NearerTheOriginal(pair, rng);
        return true;
    };
}

} // namespace

int main(int argc, char **argv)
{
    const int sectors = argc > 1 ? atoi(argv[1]) : 20000;
    printf("cpu: %s; kernels: %s; %d sectors per row\n\n", CpuModel().c_str(), SelectedKernels().c_str(), sectors);
    const damage::Content &random = damage::kContents[0];
    unsigned seed = 1;
    Header();
    for (const damage::Class &c : damage::kClasses)
        for (const Kind &kind : kKinds)
            Row(c.name, random.name, kind, Measure(kind, Damaged(kind, random, c), sectors, seed++), sectors);
    printf("\n");
    Header();
    for (const damage::Class &c : damage::kDropouts)
        for (const damage::Content &content : damage::kContents)
            for (const Kind &kind : kKinds)
                Row(c.name, content.name, kind, Measure(kind, Damaged(kind, content, c), sectors, seed++),
                    sectors);
    printf("\n");
    Header();
    for (const damage::Content &content : damage::kContents)
        Row("Form 2, zero EDC, form bit lost", content.name, kKinds[0],
            Measure(kKinds[0], LostFormBit(content), sectors, seed++), sectors);
    printf("\n");
    Header();
    for (const rivals::Family &family : rivals::kFamilies)
        for (const damage::Content &content : damage::kContents) {
            // The zero sector is a rival of sparse sectors; the others are
            // built on random ones.
            const bool zero = family.make == rivals::ZeroSector;
            if (zero == (&content == &random))
                continue;
            for (const Kind &kind : kKinds) {
                if (family.form1Only && kind.kind != SECTOR_MODE2_FORM1)
                    continue;
                Row(family.name, content.name, kind,
                    Measure(kind, NearerTheOriginal(kind, content, family), sectors, seed++), sectors);
            }
        }
    return 0;
}
