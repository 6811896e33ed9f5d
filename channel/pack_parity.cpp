// Reed-Solomon parity of R-W subcode packs over GF(2^6): the (4,2) Q code
// over symbols 0..3 and the (24,20) P code over the whole pack.
#include <cstring>

#include <dravonis/channel.h>

namespace {

const uint8_t *const PackPCoeff[4] = {PackPCoeff0, PackPCoeff1, PackPCoeff2, PackPCoeff3};

// Syndromes S_k = sum over p of c_p * alpha^(k * (count - 1 - p)), k < checks;
// 1 if any is nonzero.
int AnySyndrome(const uint8_t *pack, int count, int checks)
{
    uint8_t s[4] = {};
    for (int p = 0; p < count; ++p) {
        const uint8_t symbol = pack[p] & 0x3F;
        if (symbol == 0)
            continue;
        const int logSymbol = GfLog64[symbol];
        const int e = count - 1 - p;
        for (int k = 0; k < checks; ++k)
            s[k] ^= GfExp64[(logSymbol + k * e) % 63];
    }
    return (s[0] | s[1] | s[2] | s[3]) != 0;
}

} // namespace

int EncodePackQ(uint8_t *pack)
{
    std::memmove(pack + 4, pack + 2, 16);
    pack[2] = 0;
    pack[3] = 0;
    for (int i = 0; i < 2; ++i) {
        const uint8_t symbol = pack[i] & 0x3F;
        if (symbol == 0)
            continue;
        const int logSymbol = GfLog64[symbol];
        pack[2] ^= GfExp64[(logSymbol + PackQCoeff0[i]) % 63];
        pack[3] ^= GfExp64[(logSymbol + PackQCoeff1[i]) % 63];
    }
    return 0;
}

int EncodePackP(uint8_t *pack)
{
    std::memset(pack + 20, 0, 4);
    for (int i = 0; i < 20; ++i) {
        const uint8_t symbol = pack[i] & 0x3F;
        if (symbol == 0)
            continue;
        const int logSymbol = GfLog64[symbol];
        for (int m = 0; m < 4; ++m)
            pack[20 + m] ^= GfExp64[(logSymbol + PackPCoeff[m][i]) % 63];
    }
    return 0;
}

int CheckPackQ(const uint8_t *pack)
{
    return AnySyndrome(pack, 4, 2);
}

int CheckPackP(const uint8_t *pack)
{
    return AnySyndrome(pack, PACK_SIZE, 4);
}
