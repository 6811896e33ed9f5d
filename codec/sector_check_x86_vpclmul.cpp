// The Form 1 and Mode 1 checks on AVX2 lanes and the VPCLMULQDQ EDC (two
// chunks per register). Selected at run time (sector_verify.cpp);
// codec/CMakeLists.txt compiles this file alone for AVX2, PCLMULQDQ and
// VPCLMULQDQ.
#include "codec/codec_fast.h"

#ifdef DRAVONIS_ECC_X86
#if !defined(__AVX2__) || !defined(__PCLMUL__) || !defined(__VPCLMULQDQ__)
#error "sector_check_x86_vpclmul.cpp is compiled with -mavx2 -mpclmul -mvpclmulqdq (codec/CMakeLists.txt)"
#endif

#include "codec/ecc_vectors.h"
#include "codec/sector_check_kernels.h"

namespace {

// 32-bit Windows promises only 4-byte stack alignment on entry.
__attribute__((force_align_arg_pointer)) int Form1(const uint8_t *sector, uint32_t address)
{
    return VerifyForm1<Avx2, EdcVpclmul>(sector, address);
}

__attribute__((force_align_arg_pointer)) int Mode1(const uint8_t *sector, uint32_t address)
{
    return VerifyMode1<Avx2, EdcVpclmul>(sector, address);
}

} // namespace

const SectorVerifier SectorVerifierAvx2Vpclmul = {"avx2_vpclmul", CPU_SSE2 | CPU_PCLMUL | CPU_AVX2 | CPU_VPCLMUL, Form1,
                                                 Mode1};

#endif
