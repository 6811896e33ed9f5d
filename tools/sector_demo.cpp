// Smoke run of the codec: builds one sector of each kind at 00:02:22 with a
// patterned payload and prints its header, EDC field and parity bytes.
#include "codec.h"

#include <cstdio>
#include <cstring>

int main()
{
    // Indexed by kind, so the order must follow the SECTOR_ constants, counting from 0.
    static const char *const names[] = {"Mode 0", "Mode 1", "Mode 2", "Mode 2 Form 1", "Mode 2 Form 2"};
    const int address = 172;
    for (int kind = SECTOR_MODE0; kind <= SECTOR_MODE2_FORM2; ++kind) {
        uint8_t sector[CD_SECTOR_SIZE];
        // The cast wraps modulo 256: byte 36 is 255 and byte 37 is 262 - 256 = 6.
        for (int i = 0; i < CD_SECTOR_SIZE; ++i)
            sector[i] = static_cast<uint8_t>(i * 7 + 3);
        if (kind == SECTOR_MODE2_FORM1 || kind == SECTOR_MODE2_FORM2) {
            // The two forms differ in bit 0x20 of the third byte. Both copies are written before
            // BuildSector, since the EDC of these sectors covers the subheader.
            const uint8_t subheader[4] = {0, 0, static_cast<uint8_t>(kind == SECTOR_MODE2_FORM2 ? 0x28 : 0x08), 0};
            memcpy(sector + 16, subheader, 4);
            memcpy(sector + 20, subheader, 4);
        }
        BuildSector(sector, kind, address);
        // Mode 0 and formless sectors also fall through to 2348, but the check below keeps them
        // from printing an EDC.
        const int edcAt = kind == SECTOR_MODE1 ? 2064 : kind == SECTOR_MODE2_FORM1 ? 2072 : 2348;
        std::printf("%-14s header %02X %02X %02X %02X", names[kind], sector[12], sector[13], sector[14], sector[15]);
        // The field is stored low byte first, so printing from edcAt + 3 down shows it as one
        // ordinary hexadecimal number.
        if (kind != SECTOR_MODE0 && kind != SECTOR_MODE2_FORMLESS)
            std::printf("  EDC %02X%02X%02X%02X", sector[edcAt + 3], sector[edcAt + 2], sector[edcAt + 1],
                        sector[edcAt]);
        if (kind == SECTOR_MODE1 || kind == SECTOR_MODE2_FORM1)
            std::printf("  P %02X %02X..  Q %02X %02X..", sector[2076], sector[2077], sector[2248], sector[2249]);
        std::printf("  Form 1: %s\n", IsForm1Sector(sector) ? "yes" : "no");
    }
    return 0;
}
