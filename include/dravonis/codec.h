/* Sector codec: raw CD sectors of ECMA-130 (Mode 0, 1, 2) and CD-ROM XA
 * (Mode 2 Form 1, Form 2), their EDC and their Reed-Solomon P/Q parity.
 *
 * Every routine works in place on a caller-owned raw sector of exactly
 * DRAVONIS_CD_SECTOR_SIZE (2352) bytes, keeps no state and allocates nothing. No
 * routine checks its pointers or sizes: callers always pass whole buffers.
 * Results are 0 on success and -1 for a rejected sector kind; predicates
 * return 1 or 0. Usable from C and C++. Every name begins with dravonis_
 * (DRAVONIS_ for constants), so none meets a name of the calling program. */
#ifndef DRAVONIS_CODEC_H
#define DRAVONIS_CODEC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DRAVONIS_CD_SECTOR_SIZE = 2352,
    DRAVONIS_CD_SECTORS_PER_SECOND = 75,
    DRAVONIS_CD_SECTORS_PER_MINUTE = 4500
};

/* ---- Sector layout: byte offsets and sizes in a raw sector ---------------- */
enum {
    DRAVONIS_CD_SYNC_OFFSET = 0,        /* sync pattern, all kinds                     */
    DRAVONIS_CD_SYNC_SIZE = 12,
    DRAVONIS_CD_HEADER_OFFSET = 12,     /* minute, second, frame (BCD), mode           */
    DRAVONIS_CD_HEADER_SIZE = 4,
    DRAVONIS_CD_ADDRESS_SIZE = 3,       /* the header's minute, second and frame       */
    DRAVONIS_CD_MODE_OFFSET = 15,
    DRAVONIS_CD_SUBHEADER_OFFSET = 16,  /* Mode 2 XA: two copies of 4 bytes            */
    DRAVONIS_CD_SUBHEADER_SIZE = 8,
    DRAVONIS_CD_MODE1_DATA_OFFSET = 16, /* Mode 1: 2048 data, EDC, 8 zero, P, Q        */
    DRAVONIS_CD_MODE1_EDC_OFFSET = 2064,
    DRAVONIS_CD_MODE1_ZERO_OFFSET = 2068,
    DRAVONIS_CD_MODE1_ZERO_SIZE = 8,
    DRAVONIS_CD_FORM1_DATA_OFFSET = 24, /* Mode 2 Form 1: 2048 data, EDC, P, Q         */
    DRAVONIS_CD_FORM1_DATA_SIZE = 2048,
    DRAVONIS_CD_FORM1_EDC_OFFSET = 2072,
    DRAVONIS_CD_FORM2_DATA_OFFSET = 24, /* Mode 2 Form 2: 2324 data, EDC               */
    DRAVONIS_CD_FORM2_DATA_SIZE = 2324,
    DRAVONIS_CD_FORM2_EDC_OFFSET = 2348,
    DRAVONIS_CD_EDC_SIZE = 4,
    DRAVONIS_CD_ECC_P_OFFSET = 2076,    /* P parity, Mode 1 and Form 1                 */
    DRAVONIS_CD_ECC_P_SIZE = 172,
    DRAVONIS_CD_ECC_Q_OFFSET = 2248,    /* Q parity, Mode 1 and Form 1, to the end     */
    DRAVONIS_CD_ECC_Q_SIZE = 104
};

/* Bits of what differs between a stored sector and its rebuilt copy. */
enum dravonis_sector_damage {
    DRAVONIS_DAMAGE_SYNC = 1,     /* the sync pattern                 */
    DRAVONIS_DAMAGE_ADDRESS = 2,  /* the header's three address bytes */
    DRAVONIS_DAMAGE_EDC = 4,      /* the Form 1 EDC                   */
    DRAVONIS_DAMAGE_ECC_P = 8,    /* the P parity                     */
    DRAVONIS_DAMAGE_ECC_Q = 16,   /* the Q parity                     */
    DRAVONIS_DAMAGE_RESERVED = 32 /* Mode 1: the 8 bytes that must be zero */
};

/* dravonis_sector_damage bits of a stored sector against its Form 1 rebuilt copy
 * (0 = equal in every field a rebuild writes). */
unsigned dravonis_compare_rebuilt_sector(const uint8_t *stored, const uint8_t *rebuilt);
/* The same against a Mode 1 rebuilt copy: its EDC at 2064 and its 8
 * reserved bytes (DRAVONIS_DAMAGE_RESERVED) in place of the Form 1 EDC. */
unsigned dravonis_compare_rebuilt_mode1_sector(const uint8_t *stored, const uint8_t *rebuilt);
/* ---- End of sector layout ------------------------------------------------- */

/* Sector kinds accepted by dravonis_write_sector_header and
 * dravonis_build_sector. */
enum {
    DRAVONIS_SECTOR_MODE0 = 0,          /* mode 0, 2336 zero bytes                    */
    DRAVONIS_SECTOR_MODE1 = 1,          /* 2048 data, EDC, 8 zero, P, Q               */
    DRAVONIS_SECTOR_MODE2_FORMLESS = 2, /* 2336 data, no EDC, no ECC                  */
    DRAVONIS_SECTOR_MODE2_FORM1 = 3,    /* subheader x2, 2048 data, EDC, P, Q         */
    DRAVONIS_SECTOR_MODE2_FORM2 = 4     /* subheader x2, 2324 data, EDC               */
};

/* 00, ten FF, 00: bytes 0..11 of every raw sector. */
extern const uint8_t dravonis_sync_pattern[12];

/* Packed BCD of value, truncated to 8 bits: ((value / 10) * 16 + value % 10) & 0xFF.
 * Valid BCD only for 0..99 (minutes from 100 on are not BCD). */
int dravonis_to_bcd(uint32_t value);

/* Writes bytes 12..15: minute, second, frame (BCD) and the kind's mode byte.
 * For a kind outside 0..4 the three address bytes are written, the mode byte
 * is left alone and the result is -1. */
int dravonis_write_sector_header(uint8_t *sector, int kind, uint32_t address);

/* 1 when byte 15 is 2, the two subheader copies (16..19, 20..23) agree and the
 * submode's Form 2 bit (0x20 of byte 18) is clear; else 0. Reads 15..23 only. */
int dravonis_is_form1_sector(const uint8_t *sector);

/* EDC: reflected CRC-32 of polynomial (x^16+x^15+x^2+1)(x^16+x^2+x+1),
 * reflected form 0xD8018001, initial value 0, no final XOR. */
extern const uint32_t dravonis_edc_table[256];

/* EDC of buffer[first..last], both ends included; 0 when first > last. */
uint32_t dravonis_compute_edc(const uint8_t *buffer, int first, int last);

/* GF(2^8) with polynomial 0x11D and primitive element 2.
 * dravonis_gf_exp256[i] = alpha^i for i in 0..254; dravonis_gf_log256[v] = i
 * with dravonis_gf_exp256[i] = v for v != 0, dravonis_gf_log256[0] = 0 (zero
 * has no logarithm; callers skip it). */
extern const uint8_t dravonis_gf_exp256[255];
extern const uint8_t dravonis_gf_log256[256];

/* Logarithms of the weights of each data byte in the two parity bytes of a
 * P codeword (24 data rows) and of a Q codeword (43 diagonal positions). */
extern const uint8_t dravonis_ecc_p_coeff0[24];
extern const uint8_t dravonis_ecc_p_coeff1[24];
extern const uint8_t dravonis_ecc_q_coeff0[43];
extern const uint8_t dravonis_ecc_q_coeff1[43];

/* h points at byte 12 of a raw sector. dravonis_compute_ecc_p reads h[0..2063]
 * and writes the P parity h[2064..2235]; dravonis_compute_ecc_q reads
 * h[0..2235] and writes the Q parity h[2236..2339]. P must run before Q (Q
 * covers P). Both return 0. */
int dravonis_compute_ecc_p(uint8_t *h);
int dravonis_compute_ecc_q(uint8_t *h);

/* Completes a raw sector of the given kind for the given sector address:
 * sync, header and every EDC/ECC field of the kind, leaving the caller's
 * content (user data, subheader) untouched. A kind outside 0..4 gets only the
 * sync and returns -1. */
int dravonis_build_sector(uint8_t *sector, int kind, uint32_t address);

/* dravonis_build_sector(sector, DRAVONIS_SECTOR_MODE2_FORM1, address). */
int dravonis_rebuild_form1_sector(uint8_t *sector, uint32_t address);

/* 1 when dravonis_rebuild_form1_sector(copy of sector, address) would leave all
 * 2352 bytes unchanged (sync, header address and mode 2, EDC, P and Q parity
 * already correct), else 0. Reads the sector only; far cheaper than a rebuild
 * and a compare, so a scan rebuilds only the sectors that fail. */
int dravonis_verify_form1_sector(const uint8_t *sector, uint32_t address);

/* The same for a Mode 1 sector: 1 when dravonis_build_sector(copy of sector,
 * DRAVONIS_SECTOR_MODE1, address) would leave all 2352 bytes unchanged (sync,
 * header address and mode 1, EDC, 8 zero bytes, P and Q parity), else 0. */
int dravonis_verify_mode1_sector(const uint8_t *sector, uint32_t address);

/* ---- Correction: decoding the P/Q product code ------------------------
 *
 * Mode 1 and Mode 2 Form 1 sectors carry a Reed-Solomon product code over
 * bytes 12..2351: 86 P codewords (26 bytes: a column of sector bytes
 * 12..2075 and two P parity bytes) and 52 Q codewords (45 bytes: a diagonal
 * of bytes 12..2247 and two Q parity bytes). Each codeword corrects one
 * wrong byte alone; together, alternating, they correct many more. The EDC
 * is the final judge: a sector counts as corrected only when its EDC, its
 * P and Q parity and (Mode 1) its zero bytes 2068..2075 all agree.
 *
 * The decoder tries several ways (single errors by trust or plainly, P or
 * Q first; erasures where failing codewords cross; a run of up to 240
 * bytes that a scratch wiped, placed by the codewords that point at it or
 * cross it at two bytes; a codeword read as all zeros taken as suspect,
 * not as proof) and runs every one that applies. When two of them reach
 * different sectors that both pass every check, it corrects nothing: the
 * codes cannot tell which one was recorded. The search ends early at a
 * result that changes at most 4 bytes (two sectors that pass the P and Q
 * checks differ in 9 bytes or more, so no rival lies that near), and at
 * one that changes more than 8 and that both a P-first and a Q-first way
 * reached, or that fills a burst too long for the other ways. Every
 * result that changes more than 8 bytes (two sound sectors built from the
 * code's structure differ in 18) is checked for a rival: the bytes it changed are held as read and
 * the damage decoded afresh (where at most 24 codewords fail); a second
 * sound sector reached, unless the result is at most half as far, makes
 * the sector ambiguous. So does a rebuild of data that its EDC confirms
 * when it changes more than 8 bytes and the parity reaches another sound
 * sector (a difference that keeps the EDC: an edit whose EDC was updated
 * and whose parity was not).
 *
 * The zero sector (bytes 16..2351 all zero) passes every Form 1 check at
 * every address, and a dropout reads as zeros: it is a result only where
 * the sector's own subheader copies are zero and at most 8 bytes differ;
 * elsewhere reaching it makes the sector ambiguous. Data and EDC read as
 * zeros confirm nothing: the EDC of zeros is zero.
 *
 * Sync and header are not trusted and not corrected: like the builder, the
 * routines below write the sync and the header of the given address (mode 1
 * or 2). Form 1 parity covers a zero header, Mode 1 parity and EDC the real
 * one, which is then taken as the address gives it.
 *
 * Like the rest of the codec: no heap, no state (about 15 KB of stack),
 * callable from any thread on separate buffers. A sector with a few wrong
 * bytes takes about two microseconds; heavy damage four to sixteen, a
 * hopeless sector up to about thirty (bench/README.md). */

enum {
    DRAVONIS_ECC_P_SYNDROME_BYTES = 172, /* S0 of the 86 P codewords, then S1 */
    DRAVONIS_ECC_Q_SYNDROME_BYTES = 104  /* S0 of the 52 Q codewords, then S1 */
};

/* Syndromes of a codeword v_0..v_(n-1) (data bytes in order, then its two
 * parity bytes): S0 = XOR of all v_i, S1 = XOR of alpha^(n-1-i) * v_i; both 0
 * when the codeword is consistent. The P codeword of column c (0..42) and plane
 * b (0, 1) has index 2c + b: S0 in syndromesP[2c + b], S1 in
 * syndromesP[86 + 2c + b]. The Q codeword of diagonal d (0..25) and plane b has
 * index 2d + b: syndromesQ[2d + b] and syndromesQ[52 + 2d + b]. The kind
 * DRAVONIS_SECTOR_MODE2_FORM1 reads the header bytes 12..15 as zero,
 * DRAVONIS_SECTOR_MODE1 as stored. Reads the sector only. Returns how many of
 * the 138 codewords have a nonzero syndrome (0 when the parity is consistent),
 * or -1 for any other kind (arrays untouched). */
int dravonis_compute_ecc_syndromes(const uint8_t *sector, int kind,
                                   uint8_t syndromesP[DRAVONIS_ECC_P_SYNDROME_BYTES],
                                   uint8_t syndromesQ[DRAVONIS_ECC_Q_SYNDROME_BYTES]);

/* Restores a Mode 2 Form 1 sector from its own codes, in place.
 * - When the EDC stored at 2072..2075 matches bytes 16..2071 (subheader and
 *   user data), the data is intact and kept: the sector is completed exactly as
 *   dravonis_rebuild_form1_sector does.
 * - Otherwise bytes 16..2351 are corrected with the P and Q parity, and the
 *   result is kept only when it passes dravonis_verify_form1_sector (EDC and
 *   parity) and no other way of decoding reaches another sector that passes
 *   too.
 * Returns the number of bytes in 16..2351 that changed (0 when only sync or
 * header were rewritten), or -1 when the sector cannot be restored; the buffer
 * is then unchanged. No subheader check: the caller decides which sectors are
 * Form 1 (dravonis_is_form1_sector). */
int dravonis_correct_form1_sector(uint8_t *sector, uint32_t address);

/* The same for a Mode 1 sector: EDC over bytes 0..2063 (with the sync and the
 * header of the address) stored at 2064..2067; bytes 2068..2075 zero; the
 * result passes when dravonis_build_sector(copy, DRAVONIS_SECTOR_MODE1,
 * address) leaves it unchanged. */
int dravonis_correct_mode1_sector(uint8_t *sector, uint32_t address);

/* What a failing sector is, for the scan to report and a repair to act on. */
enum {
    DRAVONIS_SECTOR_DIAGNOSIS_CODES = 0,       /* the user data is intact (its EDC
                                                  matches, or the parity proves it):
                                                  only EDC/parity/sync/header are
                                                  wrong, regenerating restores the
                                                  original exactly */
    DRAVONIS_SECTOR_DIAGNOSIS_CORRECTABLE = 1, /* user data wrong, and the parity
                                                  restores it: dravonis_correct_form1_sector /
                                                  dravonis_correct_mode1_sector succeed */
    DRAVONIS_SECTOR_DIAGNOSIS_DATA = 2         /* neither: edited, or damaged beyond
                                                  the code; regenerating seals the
                                                  current data in, correcting fails */
};

/* Diagnoses a Form 1 sector without changing it; meant for sectors that fail
 * dravonis_verify_form1_sector (on a passing one it answers CODES, 0). Returns
 * a SECTOR_DIAGNOSIS_* value. *correctedBytes (unless correctedBytes is null)
 * receives, for CORRECTABLE, the count dravonis_correct_form1_sector would
 * return: the bytes of 16..2351 the correction changes, user data and codes
 * together; 0 for CODES and DATA. CODES is answered when the stored EDC matches
 * the stored data (not all zero, and no rival in reach: see above), or when the
 * correction changes no byte of 16..2071 (only the EDC and parity were
 * damaged). Consistent with dravonis_correct_form1_sector: that returns -1
 * exactly for DATA and, for CODES, gives what dravonis_rebuild_form1_sector
 * gives. So a repair that corrects calls dravonis_correct_form1_sector for
 * CORRECTABLE sectors and regenerates (or leaves) the others. */
int dravonis_diagnose_form1_sector(const uint8_t *sector, uint32_t address, int *correctedBytes);

/* The same for a Mode 1 sector: user data 16..2063 (the 8 zero bytes count
 * as codes); consistent with dravonis_correct_mode1_sector. */
int dravonis_diagnose_mode1_sector(const uint8_t *sector, uint32_t address, int *correctedBytes);

/* dravonis_diagnose_form1_sector, dravonis_diagnose_mode1_sector, and
 * *ambiguous (unless null) receives 1 when the diagnosis is DATA because two
 * ways of decoding reached different sectors that both pass every check (EDC, P
 * and Q parity, fixed bytes), or a rival search reached one the result is not
 * clearly nearer than, or the result would be the zero sector where it is none
 * (see above): the codes cannot tell which one was recorded, so the correction
 * writes neither (dravonis_correct_form1_sector / dravonis_correct_mode1_sector
 * return -1). Otherwise 0: a DATA sector then has no correction that passes at
 * all. */
int dravonis_diagnose_form1_sector_ambiguity(const uint8_t *sector, uint32_t address, int *correctedBytes,
                                             int *ambiguous);
int dravonis_diagnose_mode1_sector_ambiguity(const uint8_t *sector, uint32_t address, int *correctedBytes,
                                             int *ambiguous);

/* Erasures: the bytes of a sector that may be wrong, known to the caller
 * (where several reads of one sector differ, say). A map of one bit a byte:
 * sector byte i at bit i % 8 of map[i / 8]. */
enum { DRAVONIS_ERASURE_MAP_BYTES = DRAVONIS_CD_SECTOR_SIZE / 8 };

/* Restores a Mode 1 or a Mode 2 Form 1 sector (kind DRAVONIS_SECTOR_MODE1 or
 * DRAVONIS_SECTOR_MODE2_FORM1) whose wrong bytes all lie among the erasures,
 * in place. The erased bytes of 16..2351 are filled from the P and Q checks
 * alone: a codeword with at most two of them unfilled is solved exactly from
 * its two syndromes, P and Q in turn until nothing changes; every other byte
 * is taken as read. Sync and header are written as the correctors above
 * write them (erasures there count for nothing), as are Mode 1's zero bytes.
 * The result is kept only when every codeword then holds and it passes
 * dravonis_verify_form1_sector / dravonis_verify_mode1_sector (EDC and
 * parity), and it is the zero sector only where the correctors above allow
 * it. Returns the bytes of 16..2351 that changed, or -1 when the sector
 * cannot be restored so (too many erasures on codewords of both directions,
 * or damage outside them) or the kind is another: the buffer is then
 * unchanged. Like the correctors: no heap, no state, about 11 KB of stack. */
int dravonis_correct_sector_erasures(uint8_t *sector, int kind, uint32_t address,
                                     const uint8_t erasures[DRAVONIS_ERASURE_MAP_BYTES]);

/* ---- end of correction ------------------------------------------------ */

#ifdef __cplusplus
}
#endif

/* The names from before the prefix, for one release more, to a program that
 * defines DRAVONIS_SPEC_NAMES before the include (Dravonis's own code does);
 * without it none of them is defined. */
#ifdef DRAVONIS_SPEC_NAMES
#define CD_SECTOR_SIZE               DRAVONIS_CD_SECTOR_SIZE
#define CD_SECTORS_PER_SECOND        DRAVONIS_CD_SECTORS_PER_SECOND
#define CD_SECTORS_PER_MINUTE        DRAVONIS_CD_SECTORS_PER_MINUTE
#define CD_SYNC_OFFSET               DRAVONIS_CD_SYNC_OFFSET
#define CD_SYNC_SIZE                 DRAVONIS_CD_SYNC_SIZE
#define CD_HEADER_OFFSET             DRAVONIS_CD_HEADER_OFFSET
#define CD_HEADER_SIZE               DRAVONIS_CD_HEADER_SIZE
#define CD_ADDRESS_SIZE              DRAVONIS_CD_ADDRESS_SIZE
#define CD_MODE_OFFSET               DRAVONIS_CD_MODE_OFFSET
#define CD_SUBHEADER_OFFSET          DRAVONIS_CD_SUBHEADER_OFFSET
#define CD_SUBHEADER_SIZE            DRAVONIS_CD_SUBHEADER_SIZE
#define CD_MODE1_DATA_OFFSET         DRAVONIS_CD_MODE1_DATA_OFFSET
#define CD_MODE1_EDC_OFFSET          DRAVONIS_CD_MODE1_EDC_OFFSET
#define CD_MODE1_ZERO_OFFSET         DRAVONIS_CD_MODE1_ZERO_OFFSET
#define CD_MODE1_ZERO_SIZE           DRAVONIS_CD_MODE1_ZERO_SIZE
#define CD_FORM1_DATA_OFFSET         DRAVONIS_CD_FORM1_DATA_OFFSET
#define CD_FORM1_DATA_SIZE           DRAVONIS_CD_FORM1_DATA_SIZE
#define CD_FORM1_EDC_OFFSET          DRAVONIS_CD_FORM1_EDC_OFFSET
#define CD_FORM2_DATA_OFFSET         DRAVONIS_CD_FORM2_DATA_OFFSET
#define CD_FORM2_DATA_SIZE           DRAVONIS_CD_FORM2_DATA_SIZE
#define CD_FORM2_EDC_OFFSET          DRAVONIS_CD_FORM2_EDC_OFFSET
#define CD_EDC_SIZE                  DRAVONIS_CD_EDC_SIZE
#define CD_ECC_P_OFFSET              DRAVONIS_CD_ECC_P_OFFSET
#define CD_ECC_P_SIZE                DRAVONIS_CD_ECC_P_SIZE
#define CD_ECC_Q_OFFSET              DRAVONIS_CD_ECC_Q_OFFSET
#define CD_ECC_Q_SIZE                DRAVONIS_CD_ECC_Q_SIZE
#define SectorDamage                 dravonis_sector_damage
#define DAMAGE_SYNC                  DRAVONIS_DAMAGE_SYNC
#define DAMAGE_ADDRESS               DRAVONIS_DAMAGE_ADDRESS
#define DAMAGE_EDC                   DRAVONIS_DAMAGE_EDC
#define DAMAGE_ECC_P                 DRAVONIS_DAMAGE_ECC_P
#define DAMAGE_ECC_Q                 DRAVONIS_DAMAGE_ECC_Q
#define DAMAGE_RESERVED              DRAVONIS_DAMAGE_RESERVED
#define CompareRebuiltSector         dravonis_compare_rebuilt_sector
#define CompareRebuiltMode1Sector    dravonis_compare_rebuilt_mode1_sector
#define SECTOR_MODE0                 DRAVONIS_SECTOR_MODE0
#define SECTOR_MODE1                 DRAVONIS_SECTOR_MODE1
#define SECTOR_MODE2_FORMLESS        DRAVONIS_SECTOR_MODE2_FORMLESS
#define SECTOR_MODE2_FORM1           DRAVONIS_SECTOR_MODE2_FORM1
#define SECTOR_MODE2_FORM2           DRAVONIS_SECTOR_MODE2_FORM2
#define SyncPattern                  dravonis_sync_pattern
#define ToBcd                        dravonis_to_bcd
#define WriteSectorHeader            dravonis_write_sector_header
#define IsForm1Sector                dravonis_is_form1_sector
#define EdcTable                     dravonis_edc_table
#define ComputeEdc                   dravonis_compute_edc
#define GfExp256                     dravonis_gf_exp256
#define GfLog256                     dravonis_gf_log256
#define EccPCoeff0                   dravonis_ecc_p_coeff0
#define EccPCoeff1                   dravonis_ecc_p_coeff1
#define EccQCoeff0                   dravonis_ecc_q_coeff0
#define EccQCoeff1                   dravonis_ecc_q_coeff1
#define ComputeEccP                  dravonis_compute_ecc_p
#define ComputeEccQ                  dravonis_compute_ecc_q
#define BuildSector                  dravonis_build_sector
#define RebuildForm1Sector           dravonis_rebuild_form1_sector
#define VerifyForm1Sector            dravonis_verify_form1_sector
#define VerifyMode1Sector            dravonis_verify_mode1_sector
#define ECC_P_SYNDROME_BYTES         DRAVONIS_ECC_P_SYNDROME_BYTES
#define ECC_Q_SYNDROME_BYTES         DRAVONIS_ECC_Q_SYNDROME_BYTES
#define ComputeEccSyndromes          dravonis_compute_ecc_syndromes
#define CorrectForm1Sector           dravonis_correct_form1_sector
#define CorrectMode1Sector           dravonis_correct_mode1_sector
#define SECTOR_DIAGNOSIS_CODES       DRAVONIS_SECTOR_DIAGNOSIS_CODES
#define SECTOR_DIAGNOSIS_CORRECTABLE DRAVONIS_SECTOR_DIAGNOSIS_CORRECTABLE
#define SECTOR_DIAGNOSIS_DATA        DRAVONIS_SECTOR_DIAGNOSIS_DATA
#define DiagnoseForm1Sector          dravonis_diagnose_form1_sector
#define DiagnoseMode1Sector          dravonis_diagnose_mode1_sector
#define DiagnoseForm1SectorAmbiguity dravonis_diagnose_form1_sector_ambiguity
#define DiagnoseMode1SectorAmbiguity dravonis_diagnose_mode1_sector_ambiguity
#define ERASURE_MAP_BYTES            DRAVONIS_ERASURE_MAP_BYTES
#define CorrectSectorErasures        dravonis_correct_sector_erasures
#endif

#endif
