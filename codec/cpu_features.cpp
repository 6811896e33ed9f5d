// Which instruction sets this CPU has, asked once: the kernel tables pick
// their tiers from it.
#include "codec/codec_fast.h"

namespace {

unsigned Probe()
{
    unsigned features = 0;
#ifdef DRAVONIS_ECC_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2"))
        features |= CPU_SSE2;
    if (__builtin_cpu_supports("pclmul"))
        features |= CPU_PCLMUL;
    if (__builtin_cpu_supports("avx2"))
        features |= CPU_AVX2;
    if (__builtin_cpu_supports("vpclmulqdq"))
        features |= CPU_VPCLMUL;
#endif
    return features;
}

} // namespace

unsigned CpuFeatures()
{
    static const unsigned features = Probe();
    return features;
}
