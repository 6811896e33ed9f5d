// Parity kernels on plain 64-bit words: built for every target, and the
// reference point for the SIMD kernels.
#include "codec/ecc_kernels.h"
#include "codec/ecc_vectors.h"

const EccKernels EccKernelsPortable = {"portable", 0, ParityP<Word64>, ParityQ<Word64>};
