// Parity kernels on AVX2, thirty-two byte lanes per register. Selected at run
// time (ecc.cpp); codec/CMakeLists.txt compiles this file alone for AVX2.
#include "codec/codec_fast.h"

#ifdef DRAVONIS_ECC_X86
#ifndef __AVX2__
#error "ecc_x86_avx2.cpp is compiled with -mavx2 (codec/CMakeLists.txt)"
#endif

#include "codec/ecc_kernels.h"
#include "codec/ecc_vectors.h"

namespace {

// 32-bit Windows promises only 4-byte stack alignment on entry.
__attribute__((force_align_arg_pointer)) void P(const uint8_t *row0, const uint8_t *h, uint8_t *parity)
{
    ParityP<Avx2>(row0, h, parity);
}

__attribute__((force_align_arg_pointer)) void Q(const uint8_t *row0, const uint8_t *h, uint8_t *parity)
{
    ParityQ<Avx2>(row0, h, parity);
}

} // namespace

const EccKernels EccKernelsAvx2 = {"avx2", CPU_SSE2 | CPU_AVX2, P, Q};

#endif
