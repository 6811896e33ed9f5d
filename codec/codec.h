/* Sector codec: raw CD sectors of ECMA-130 (Mode 0, 1, 2) and CD-ROM XA
 * (Mode 2 Form 1, Form 2), their EDC and their Reed-Solomon P/Q parity.
 *
 * Every routine works in place on a caller-owned raw sector of exactly
 * CD_SECTOR_SIZE (2352) bytes, keeps no state and allocates nothing. No
 * routine checks its pointers or sizes: callers always pass whole buffers.
 * Results are 0 on success and -1 for a rejected sector kind; predicates
 * return 1 or 0. Usable from C and C++. */
#ifndef DRAVONIS_CODEC_H
#define DRAVONIS_CODEC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    CD_SECTOR_SIZE = 2352,
    CD_SECTORS_PER_SECOND = 75,
    CD_SECTORS_PER_MINUTE = 4500
};

/* ---- Sector layout: byte offsets and sizes in a raw sector ---------------- */
enum {
    CD_SYNC_OFFSET = 0,          /* sync pattern, all kinds                     */
    CD_SYNC_SIZE = 12,
    CD_HEADER_OFFSET = 12,       /* minute, second, frame (BCD), mode           */
    CD_HEADER_SIZE = 4,
    CD_ADDRESS_SIZE = 3,         /* the header's minute, second and frame       */
    CD_MODE_OFFSET = 15,
    CD_SUBHEADER_OFFSET = 16,    /* Mode 2 XA: two copies of 4 bytes            */
    CD_SUBHEADER_SIZE = 8,
    CD_MODE1_DATA_OFFSET = 16,   /* Mode 1: 2048 data, EDC, 8 zero, P, Q        */
    CD_MODE1_EDC_OFFSET = 2064,
    CD_MODE1_ZERO_OFFSET = 2068,
    CD_MODE1_ZERO_SIZE = 8,
    CD_FORM1_DATA_OFFSET = 24,   /* Mode 2 Form 1: 2048 data, EDC, P, Q         */
    CD_FORM1_DATA_SIZE = 2048,
    CD_FORM1_EDC_OFFSET = 2072,
    CD_FORM2_DATA_OFFSET = 24,   /* Mode 2 Form 2: 2324 data, EDC               */
    CD_FORM2_DATA_SIZE = 2324,
    CD_FORM2_EDC_OFFSET = 2348,
    CD_EDC_SIZE = 4,
    CD_ECC_P_OFFSET = 2076,      /* P parity, Mode 1 and Form 1                 */
    CD_ECC_P_SIZE = 172,
    CD_ECC_Q_OFFSET = 2248,      /* Q parity, Mode 1 and Form 1, to the end     */
    CD_ECC_Q_SIZE = 104
};

/* Bits of what differs between a stored sector and its rebuilt copy. */
enum SectorDamage {
    DAMAGE_SYNC = 1,      /* the sync pattern                 */
    DAMAGE_ADDRESS = 2,   /* the header's three address bytes */
    DAMAGE_EDC = 4,       /* the Form 1 EDC                   */
    DAMAGE_ECC_P = 8,     /* the P parity                     */
    DAMAGE_ECC_Q = 16     /* the Q parity                     */
};

/* SectorDamage bits of a stored sector against its Form 1 rebuilt copy
 * (0 = equal in every field a rebuild writes). */
unsigned CompareRebuiltSector(const uint8_t *stored, const uint8_t *rebuilt);
/* ---- End of sector layout ------------------------------------------------- */

/* Sector kinds accepted by WriteSectorHeader and BuildSector. */
enum {
    SECTOR_MODE0 = 0,          /* mode 0, 2336 zero bytes                    */
    SECTOR_MODE1 = 1,          /* 2048 data, EDC, 8 zero, P, Q               */
    SECTOR_MODE2_FORMLESS = 2, /* 2336 data, no EDC, no ECC                  */
    SECTOR_MODE2_FORM1 = 3,    /* subheader x2, 2048 data, EDC, P, Q         */
    SECTOR_MODE2_FORM2 = 4     /* subheader x2, 2324 data, EDC               */
};

/* 00, ten FF, 00: bytes 0..11 of every raw sector. */
extern const uint8_t SyncPattern[12];

/* Packed BCD of value, truncated to 8 bits: ((value / 10) * 16 + value % 10) & 0xFF.
 * Valid BCD only for 0..99 (minutes from 100 on are not BCD). */
int ToBcd(uint32_t value);

/* Writes bytes 12..15: minute, second, frame (BCD) and the kind's mode byte.
 * For a kind outside 0..4 the three address bytes are written, the mode byte
 * is left alone and the result is -1. */
int WriteSectorHeader(uint8_t *sector, int kind, uint32_t address);

/* 1 when byte 15 is 2, the two subheader copies (16..19, 20..23) agree and the
 * submode's Form 2 bit (0x20 of byte 18) is clear; else 0. Reads 15..23 only. */
int IsForm1Sector(const uint8_t *sector);

/* EDC: reflected CRC-32 of polynomial (x^16+x^15+x^2+1)(x^16+x^2+x+1),
 * reflected form 0xD8018001, initial value 0, no final XOR. */
extern const uint32_t EdcTable[256];

/* EDC of buffer[first..last], both ends included; 0 when first > last. */
uint32_t ComputeEdc(const uint8_t *buffer, int first, int last);

/* GF(2^8) with polynomial 0x11D and primitive element 2.
 * GfExp256[i] = alpha^i for i in 0..254; GfLog256[v] = i with GfExp256[i] = v
 * for v != 0, GfLog256[0] = 0 (zero has no logarithm; callers skip it). */
extern const uint8_t GfExp256[255];
extern const uint8_t GfLog256[256];

/* Logarithms of the weights of each data byte in the two parity bytes of a
 * P codeword (24 data rows) and of a Q codeword (43 diagonal positions). */
extern const uint8_t EccPCoeff0[24];
extern const uint8_t EccPCoeff1[24];
extern const uint8_t EccQCoeff0[43];
extern const uint8_t EccQCoeff1[43];

/* h points at byte 12 of a raw sector. ComputeEccP reads h[0..2063] and writes
 * the P parity h[2064..2235]; ComputeEccQ reads h[0..2235] and writes the Q
 * parity h[2236..2339]. P must run before Q (Q covers P). Both return 0. */
int ComputeEccP(uint8_t *h);
int ComputeEccQ(uint8_t *h);

/* Completes a raw sector of the given kind for the given sector address:
 * sync, header and every EDC/ECC field of the kind, leaving the caller's
 * content (user data, subheader) untouched. A kind outside 0..4 gets only the
 * sync and returns -1. */
int BuildSector(uint8_t *sector, int kind, int address);

/* BuildSector(sector, SECTOR_MODE2_FORM1, address). */
int RebuildForm1Sector(uint8_t *sector, int address);

/* 1 when RebuildForm1Sector(copy of sector, address) would leave all 2352
 * bytes unchanged (sync, header address and mode 2, EDC, P and Q parity
 * already correct), else 0. Reads the sector only; far cheaper than a
 * rebuild and a compare, so a scan rebuilds only the sectors that fail. */
int VerifyForm1Sector(const uint8_t *sector, int address);

#ifdef __cplusplus
}
#endif

#endif
