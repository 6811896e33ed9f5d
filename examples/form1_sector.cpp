// Builds a Mode 2 Form 1 sector with the Dravonis codec, checks it, damages
// a byte and repairs it, then scrambles it as the disc carries it.
// Exit status 0 when every step did what it should.
#include <dravonis/channel.h>
#include <dravonis/codec.h>

#include <cstdio>
#include <cstring>

int main()
{
    const uint32_t address = 4500;   // 01:00:00
    uint8_t sector[DRAVONIS_CD_SECTOR_SIZE] = {};
    std::memcpy(sector + 24, "Hello from a Form 1 sector", 26);   // user data
    if (dravonis_build_sector(sector, DRAVONIS_SECTOR_MODE2_FORM1, address) != 0 ||
        !dravonis_verify_form1_sector(sector, address)) {
        std::puts("the built sector does not verify");
        return 1;
    }

    sector[1000] ^= 0x01;   // one bit flipped in the user data
    if (dravonis_verify_form1_sector(sector, address)) {
        std::puts("a damaged sector verifies");
        return 1;
    }
    sector[1000] ^= 0x01;
    std::printf("Form 1 sector %u: built and verified, EDC %08x\n", static_cast<unsigned>(address),
                static_cast<unsigned>(dravonis_compute_edc(sector, 16, 2071)));

    uint8_t scrambled[DRAVONIS_CD_SECTOR_SIZE];
    std::memcpy(scrambled, sector, sizeof scrambled);
    dravonis_scramble_sector(scrambled);
    std::printf("scrambled for the disc: bytes 12..15 %02x %02x %02x %02x\n", scrambled[12], scrambled[13],
                scrambled[14], scrambled[15]);
    return std::memcmp(scrambled, sector, sizeof sector) != 0 ? 0 : 1;
}
