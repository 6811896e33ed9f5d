// The Form 1 check on plain 64-bit words and the sliced EDC: built for every
// target.
#include "ecc_vectors.h"
#include "form1_check_kernels.h"

const Form1Verifier Form1VerifierPortable = {"portable", 0, VerifyForm1<Word64, EdcSliced>};
