// The Form 1 check on AVX2 lanes and the VPCLMULQDQ EDC (two chunks per
// register). Selected at run time (sector_verify.cpp); codec/CMakeLists.txt
// compiles this file alone for AVX2, PCLMULQDQ and VPCLMULQDQ.
#include "codec_fast.h"

#ifdef DRAVONIS_ECC_X86
#if !defined(__AVX2__) || !defined(__PCLMUL__) || !defined(__VPCLMULQDQ__)
#error "form1_check_x86_vpclmul.cpp is compiled with -mavx2 -mpclmul -mvpclmulqdq (codec/CMakeLists.txt)"
#endif

#include "ecc_vectors.h"
#include "form1_check_kernels.h"

namespace {

// 32-bit Windows promises only 4-byte stack alignment on entry.
__attribute__((force_align_arg_pointer)) int Verify(const uint8_t *sector, int address)
{
    return VerifyForm1<Avx2, EdcVpclmul>(sector, address);
}

} // namespace

const Form1Verifier Form1VerifierAvx2Vpclmul = {"avx2_vpclmul", CPU_SSE2 | CPU_PCLMUL | CPU_AVX2 | CPU_VPCLMUL,
                                                Verify};

#endif
