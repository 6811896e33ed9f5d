// Parity kernels on plain 64-bit words, eight byte lanes each: built for every
// target, and the reference point for the SIMD kernels.
#include "ecc_kernels.h"

namespace {

struct Word64 {
    using T = uint64_t;
    static constexpr int kBytes = 8;
    static T Load(const uint8_t *p)
    {
        T v;
        memcpy(&v, p, sizeof v);
        return v;
    }
    static void Store(uint8_t *p, T v) { memcpy(p, &v, sizeof v); }
    static T Zero() { return 0; }
    static T Xor(T a, T b) { return a ^ b; }
    static T And(T a, T b) { return a & b; }
    static T Select(T m, T a, T b) { return (m & a) | (~m & b); }
    static T MulAlpha(T x)
    {
        const T carries = (x >> 7) & 0x0101010101010101u;
        return ((x & 0x7F7F7F7F7F7F7F7Fu) << 1) ^ (carries * 0x1D);
    }
};

} // namespace

const EccKernels EccKernelsPortable = {"portable", ParityP<Word64>, ParityQ<Word64>};
