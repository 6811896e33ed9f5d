// Builds a Mode 2 Form 1 sector with the Dravonis codec, checks it, damages
// a byte and repairs it, then scrambles it as the disc carries it.
// Exit status 0 when every step did what it should.
#include <dravonis/channel.h>
#include <dravonis/codec.h>

#include <cstdio>
#include <cstring>

int main()
{
    const int address = 4500;   // 01:00:00
    uint8_t sector[CD_SECTOR_SIZE] = {};
    std::memcpy(sector + 24, "Hello from a Form 1 sector", 26);   // user data
    if (BuildSector(sector, SECTOR_MODE2_FORM1, address) != 0 || !VerifyForm1Sector(sector, address)) {
        std::puts("the built sector does not verify");
        return 1;
    }

    sector[1000] ^= 0x01;   // one bit flipped in the user data
    if (VerifyForm1Sector(sector, address)) {
        std::puts("a damaged sector verifies");
        return 1;
    }
    sector[1000] ^= 0x01;
    std::printf("Form 1 sector %d: built and verified, EDC %08x\n", address,
                static_cast<unsigned>(ComputeEdc(sector, 16, 2071)));

    uint8_t scrambled[CD_SECTOR_SIZE];
    std::memcpy(scrambled, sector, sizeof scrambled);
    ScrambleSector(scrambled);
    std::printf("scrambled for the disc: bytes 12..15 %02x %02x %02x %02x\n", scrambled[12], scrambled[13],
                scrambled[14], scrambled[15]);
    return std::memcmp(scrambled, sector, sizeof sector) != 0 ? 0 : 1;
}
