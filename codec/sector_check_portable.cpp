// The Form 1 and Mode 1 checks on plain 64-bit words and the sliced EDC:
// built for every target.
#include "codec/ecc_vectors.h"
#include "codec/sector_check_kernels.h"

const SectorVerifier SectorVerifierPortable = {"portable", 0, VerifyForm1<Word64, EdcSliced>,
                                                VerifyMode1<Word64, EdcSliced>};
