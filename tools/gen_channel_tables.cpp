// Prints channel/channel_tables.cpp: the constant tables of the channel coding
// library, derived from their defining rules. Run through the `channel-tables`
// target:
//   cmake --build build --target channel-tables
// The coefficient tables come from solving each code's parity-check equations
// for its parity symbols, one unit data symbol at a time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <dravonis/codec.h>

namespace {

// GF(2^m) through its log/antilog tables; order = 2^m - 1.
struct Field {
    const uint8_t *exp;
    const uint8_t *log;
    int order;

    uint8_t Alpha(int n) const { return exp[n % order]; }
    uint8_t Mul(uint8_t a, uint8_t b) const { return (a && b) ? exp[(log[a] + log[b]) % order] : 0; }
    uint8_t Inv(uint8_t a) const { return exp[(order - log[a]) % order]; }
};

uint8_t scramble[2340];
uint8_t gfExp64[63];
uint8_t gfLog64[64];

// x^15 + x + 1, preset 1; output bit 0, feedback bit0 ^ bit1 enters at bit 14.
void DeriveScramble()
{
    unsigned reg = 1;
    for (uint8_t &byte : scramble) {
        byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            byte |= static_cast<uint8_t>((reg & 1) << bit);
            unsigned feedback = (reg ^ (reg >> 1)) & 1;
            reg = (reg >> 1) | (feedback << 14);
        }
    }
}

void DeriveField64()
{
    unsigned v = 1;
    for (int i = 0; i < 63; ++i) {
        gfExp64[i] = static_cast<uint8_t>(v);
        gfLog64[v] = static_cast<uint8_t>(i);
        v <<= 1;
        if (v & 0x40)
            v ^= 0x43;
    }
    gfLog64[0] = 0;
}

// A code of length n whose codewords c satisfy, for r = 0..checks-1,
// sum over p of c_p * alpha^(r * (n - 1 - p)) = 0. For a codeword whose only
// nonzero data symbol is a 1 at position data, solves the checks for the
// symbols at the parity positions and stores the logarithm of each in
// weightLog[k]. A weight of zero has no logarithm and cannot be tabled.
void SolveUnitParity(const Field &f, int n, int checks, const int *parity, int data, uint8_t *weightLog)
{
    uint8_t m[4][5];
    for (int r = 0; r < checks; ++r) {
        for (int k = 0; k < checks; ++k)
            m[r][k] = f.Alpha(r * (n - 1 - parity[k]));
        m[r][checks] = f.Alpha(r * (n - 1 - data)); // moved across: + is -
    }
    for (int col = 0; col < checks; ++col) {
        int pivot = col;
        while (pivot < checks && m[pivot][col] == 0)
            ++pivot;
        if (pivot == checks) {
            std::fprintf(stderr, "singular parity system\n");
            std::exit(1);
        }
        for (int k = 0; k <= checks; ++k) {
            uint8_t t = m[col][k];
            m[col][k] = m[pivot][k];
            m[pivot][k] = t;
        }
        const uint8_t inv = f.Inv(m[col][col]);
        for (int k = 0; k <= checks; ++k)
            m[col][k] = f.Mul(m[col][k], inv);
        for (int r = 0; r < checks; ++r) {
            const uint8_t factor = m[r][col];
            if (r == col || factor == 0)
                continue;
            for (int k = 0; k <= checks; ++k)
                m[r][k] ^= f.Mul(factor, m[col][k]);
        }
    }
    for (int k = 0; k < checks; ++k) {
        if (m[k][checks] == 0) {
            std::fprintf(stderr, "zero parity weight for position %d\n", data);
            std::exit(1);
        }
        weightLog[k] = f.log[m[k][checks]];
    }
}

// coeff[k][i] for every data position i of the code (parity columns stay 0).
void DeriveCoeff(const Field &f, int n, int checks, const int *parity, uint8_t *coeff, int stride)
{
    for (int i = 0; i < n; ++i) {
        bool isParity = false;
        for (int k = 0; k < checks; ++k)
            isParity |= parity[k] == i;
        if (isParity)
            continue;
        uint8_t w[4];
        SolveUnitParity(f, n, checks, parity, i, w);
        for (int k = 0; k < checks; ++k)
            coeff[k * stride + i] = w[k];
    }
}

void PrintValues(const uint8_t *values, int count, int perLine, bool hex, const char *indent)
{
    for (int i = 0; i < count; ++i) {
        if (i % perLine == 0)
            std::printf("\n%s", indent);
        std::printf(hex ? " 0x%02X," : " %3u,", static_cast<unsigned>(values[i]));
    }
}

void PrintTable(const char *decl, const uint8_t *values, int count, int perLine, bool hex = false)
{
    std::printf("%s = {", decl);
    PrintValues(values, count, perLine, hex, "   ");
    std::printf("\n};\n\n");
}

void PrintRows(const char *decl, const uint8_t *values, int rows, int cols, int perLine)
{
    std::printf("%s = {\n", decl);
    for (int r = 0; r < rows; ++r) {
        std::printf("    {");
        PrintValues(values + r * cols, cols, perLine, false, "       ");
        std::printf("\n    },\n");
    }
    std::printf("};\n\n");
}

} // namespace

int main()
{
    DeriveScramble();
    DeriveField64();
    const Field gf256{GfExp256, GfLog256, 255};
    const Field gf64{gfExp64, gfLog64, 63};

    uint8_t c2[4][28] = {}, c1[4][28] = {};
    const int c2Parity[4] = {12, 13, 14, 15};
    const int c1Parity[4] = {28, 29, 30, 31};
    DeriveCoeff(gf256, 28, 4, c2Parity, &c2[0][0], 28);
    DeriveCoeff(gf256, 32, 4, c1Parity, &c1[0][0], 28);

    // Pack Q covers symbols 0..3, pack P all 24; data positions come first.
    uint8_t q[2][2] = {}, p[4][20] = {};
    const int qParity[2] = {2, 3};
    const int pParity[4] = {20, 21, 22, 23};
    DeriveCoeff(gf64, 4, 2, qParity, &q[0][0], 2);
    DeriveCoeff(gf64, 24, 4, pParity, &p[0][0], 20);

    std::printf("// Generated by tools/gen_channel_tables.cpp; do not edit.\n"
                "// Regenerate: cmake --build build --target channel-tables\n"
                "#include \"channel.h\"\n\n");
    std::printf("// Scrambling sequence: x^15 + x + 1 register preset to 1, LSB first.\n");
    PrintTable("const uint8_t ScrambleTable[2340]", scramble, 2340, 12, true);
    std::printf("// log of the weight of frame position i in C2 parity byte 12 + k\n"
                "// (positions 12..15 are the parity itself and stay 0).\n");
    PrintRows("const uint8_t CircC2Coeff[4][28]", &c2[0][0], 4, 28, 14);
    std::printf("// log of the weight of frame position i in C1 parity byte 28 + k.\n");
    PrintRows("const uint8_t CircC1Coeff[4][28]", &c1[0][0], 4, 28, 14);
    std::printf("// alpha^i in GF(2^6), field polynomial 0x43.\n");
    PrintTable("const uint8_t GfExp64[63]", gfExp64, 63, 16);
    std::printf("// Discrete logarithm of each nonzero symbol; entry 0 is unused.\n");
    PrintTable("const uint8_t GfLog64[64]", gfLog64, 64, 16);
    std::printf("// log of the weight of pack symbol i in Q parity symbol 2 / 3.\n");
    PrintTable("const uint8_t PackQCoeff0[2]", q[0], 2, 2);
    PrintTable("const uint8_t PackQCoeff1[2]", q[1], 2, 2);
    std::printf("// log of the weight of pack symbol i in P parity symbol 20 .. 23.\n");
    PrintTable("const uint8_t PackPCoeff0[20]", p[0], 20, 20);
    PrintTable("const uint8_t PackPCoeff1[20]", p[1], 20, 20);
    PrintTable("const uint8_t PackPCoeff2[20]", p[2], 20, 20);
    PrintTable("const uint8_t PackPCoeff3[20]", p[3], 20, 20);
    return 0;
}
