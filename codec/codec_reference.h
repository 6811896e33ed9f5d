/* Reference forms of the codec's routines: the straightforward table
 * methods, one byte and one table lookup at a time. Same signatures, buffer
 * contracts and results as the routines of codec.h, which are the fast
 * implementations; tests prove both byte-identical and the benchmarks measure
 * one against the other. Nothing in the programs calls these. */
#ifndef DRAVONIS_CODEC_REFERENCE_H
#define DRAVONIS_CODEC_REFERENCE_H

#include <dravonis/codec.h>

#ifdef __cplusplus
extern "C" {
#endif

uint32_t ComputeEdcReference(const uint8_t *buffer, int first, int last);
int ComputeEccPReference(uint8_t *h);
int ComputeEccQReference(uint8_t *h);
int BuildSectorReference(uint8_t *sector, int kind, uint32_t address);
int RebuildForm1SectorReference(uint8_t *sector, uint32_t address);

/* Copies the sector, rebuilds the copy and compares all 2352 bytes: what
 * VerifyForm1Sector answers without the copy and the rebuild. */
int VerifyForm1SectorReference(const uint8_t *sector, uint32_t address);
/* The same with BuildSectorReference(copy, SECTOR_MODE1, address). */
int VerifyMode1SectorReference(const uint8_t *sector, uint32_t address);

#ifdef __cplusplus
}
#endif

#endif
