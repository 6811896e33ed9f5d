// Decoding of the P/Q product code: each P codeword (26 bytes, column of the
// 26 x 43 word matrix) and Q codeword (45 bytes, diagonal plus two parity
// bytes) has two checks, S0 = sum of v_i and S1 = sum of alpha^(n-1-i) v_i,
// so by itself it locates and corrects one wrong byte (S1/S0 = alpha^(n-1-i),
// value S0) or fills two known positions (erasures). Every byte of the P
// area lies on one P and one Q codeword, so what one direction cannot fix
// the other often can, and the failures of one direction mark the suspect
// bytes of the other.
//
// A codeword with several errors can mimic a single one and "correct" a
// right byte. So single-error corrections are graded by how far the other
// direction agrees (Trust), erasures come in only when those stall, and the
// caller tries P-first and Q-first orders, graded and plain, keeping the
// first result that its EDC accepts.
//
// Syndromes are computed once from the stored and the recomputed parity (the
// fast parity kernels do the heavy part) and afterwards kept exact by
// updating both codewords of every byte that is changed.
#include "ecc_decode.h"

#include <string.h>

namespace {

constexpr int P_AREA = 2236;   // rows 0..25: the bytes both codes cover
constexpr int P_ROW = 86;      // bytes per row (43 words, both planes)
constexpr int Q_PARITY0 = 2236;
constexpr int Q_PARITY1 = 2288;
constexpr int P_N = ECC_P_CODEWORD_BYTES;
constexpr int Q_N = ECC_Q_CODEWORD_BYTES;
constexpr int Q_DATA = 43;     // diagonal positions before the two parity bytes

// Bounds the work on hopeless sectors. Every correction short of BOLD makes
// at least one more codeword pass; BOLD ones may not, and a decoding whose
// count of failing codewords has not reached a new low for STALL_ROUNDS
// rounds is going in circles.
constexpr int MAX_ROUNDS = 64;
constexpr int STALL_ROUNDS = 2;

inline uint8_t MulAlphaPower(uint8_t x, int e)
{
    if (x == 0)
        return 0;
    int s = GfLog256[x] + e;
    if (s >= 255)
        s -= 255;
    return GfExp256[s];
}

inline uint8_t Divide(uint8_t x, uint8_t y)
{
    if (x == 0)
        return 0;
    int s = GfLog256[x] - GfLog256[y];
    if (s < 0)
        s += 255;
    return GfExp256[s];
}

// Position of the one wrong byte that syndromes s0, s1 of an n-byte codeword
// describe, or -1 when they describe no single error.
inline int LocateSingleError(uint8_t s0, uint8_t s1, int n)
{
    if (s0 == 0 || s1 == 0)
        return -1;
    int e = GfLog256[s1] - GfLog256[s0];
    if (e < 0)
        e += 255;
    return e < n ? n - 1 - e : -1;
}

inline int PByte(int k, int i)
{
    return P_ROW * i + k;
}

inline int QByte(int m, int j)
{
    if (j < Q_DATA)
        return (P_ROW * (m >> 1) + 88 * j + (m & 1)) % P_AREA;
    return (j == Q_DATA ? Q_PARITY0 : Q_PARITY1) + m;
}

// The Q codeword of a byte and its position there. A P-area byte at row r,
// column c sits on diagonal (r - c) mod 26 at position c.
inline void QOf(int at, int &m, int &j)
{
    if (at < P_AREA) {
        const int r = at / P_ROW, c = (at % P_ROW) >> 1;
        m = 2 * ((r - c + 52) % 26) + (at & 1); // r - c >= -42
        j = c;
    } else if (at < Q_PARITY1) {
        m = at - Q_PARITY0;
        j = Q_DATA;
    } else {
        m = at - Q_PARITY1;
        j = Q_DATA + 1;
    }
}

// How much agreement from the other direction a single-error correction
// needs. A codeword with two or more errors that mimics a single one points
// at a random byte; the stricter levels rarely accept such a byte, so they
// run first and the looser ones only once the stricter stall.
enum Trust {
    STRICT,    // the byte's other codeword becomes clean with it
    CONFIRMED, // ... or is left with one error, whose own other codeword
               // that correction makes clean
    CAUTIOUS,  // the byte's other codeword fails as well
    BOLD       // no check: a drive's plain P/Q iteration
};

// What a round may do once the single-error passes short of BOLD stall.
enum Steps {
    ERASURE_STEP = 1,  // PErasures and QErasures
    CROSSING_STEP = 2, // Crossings
};

class Decoder {
public:
    Decoder(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s, bool qFirst)
        : h_(h), known_(known), qFirst_(qFirst)
    {
        memcpy(p_, s.p, sizeof p_);
        memcpy(q_, s.q, sizeof q_);
        for (int k = 0; k < ECC_P_CODEWORDS; ++k)
            pSingle_[k] = static_cast<int8_t>(LocateSingleError(p_[k], p_[ECC_P_CODEWORDS + k], P_N));
        for (int m = 0; m < ECC_Q_CODEWORDS; ++m)
            qSingle_[m] = static_cast<int8_t>(LocateSingleError(q_[m], q_[ECC_Q_CODEWORDS + m], Q_N));
    }

    // Each round runs the strictest level from `strictest` on that changes
    // something; the erasure steps of `steps` only once every level short of
    // BOLD has stalled. Returns the fewest codewords that failed at once (0:
    // all clear).
    int Run(Trust strictest, unsigned steps)
    {
        int fewest = Failing(), stalled = 0;
        for (int round = 0; round < MAX_ROUNDS && fewest > 0; ++round) {
            bool changed = false;
            for (int trust = strictest; trust < BOLD && !changed; ++trust)
                changed = Pass(static_cast<Trust>(trust)) > 0;
            if (!changed && (steps & ERASURE_STEP))
                changed = PErasures() + QErasures() > 0;
            if (!changed && (steps & CROSSING_STEP))
                changed = Crossings() > 0;
            // One direction at a time: the other direction's wrong "fix"
            // of the same codeword would otherwise undo it in the same pass.
            if (!changed)
                changed = (qFirst_ ? QPass(BOLD) : PPass(BOLD)) > 0;
            if (!changed)
                changed = (qFirst_ ? PPass(BOLD) : QPass(BOLD)) > 0;
            if (!changed)
                break;
            const int failing = Failing();
            if (failing < fewest) {
                fewest = failing;
                stalled = 0;
            } else if (++stalled == STALL_ROUNDS) {
                break;
            }
        }
        return fewest;
    }

    // Takes the bytes of window (known ones excepted) as erasures and fills
    // them codeword by codeword: a codeword with one or two unfilled bytes
    // left is solved from its two checks (one byte only when both checks
    // agree on it), which leaves fewer unfilled bytes on the codewords of
    // the other direction. Bytes still unfilled at the end are left as they
    // are, for the single-error passes.
    void FillWindow(EccWindow window)
    {
        memset(unfilled_, 0, sizeof unfilled_);
        memset(pUnfilled_, 0, sizeof pUnfilled_);
        memset(qUnfilled_, 0, sizeof qUnfilled_);
        const int last = window.first + window.count < ECC_AREA_BYTES ? window.first + window.count : ECC_AREA_BYTES;
        for (int at = window.first < 0 ? 0 : window.first; at < last; ++at) {
            if (Known(at))
                continue;
            unfilled_[at] = 1;
            int m, j;
            QOf(at, m, j);
            ++qUnfilled_[m];
            if (at < P_AREA)
                ++pUnfilled_[at % P_ROW];
        }
        for (bool progress = true; progress;) {
            progress = false;
            for (int k = 0; k < ECC_P_CODEWORDS; ++k)
                if (pUnfilled_[k] == 1 || pUnfilled_[k] == 2)
                    progress |= FillP(k);
            for (int m = 0; m < ECC_Q_CODEWORDS; ++m)
                if (qUnfilled_[m] == 1 || qUnfilled_[m] == 2)
                    progress |= FillQ(m);
        }
    }

private:
    // Within a pass the first direction's corrections are seen by the second.
    int Pass(Trust trust)
    {
        if (qFirst_) {
            const int q = QPass(trust);
            return q + PPass(trust);
        }
        const int p = PPass(trust);
        return p + QPass(trust);
    }

    bool PFails(int k) const { return (p_[k] | p_[ECC_P_CODEWORDS + k]) != 0; }
    bool QFails(int m) const { return (q_[m] | q_[ECC_Q_CODEWORDS + m]) != 0; }

    int Failing() const
    {
        int failing = 0;
        for (int k = 0; k < ECC_P_CODEWORDS; ++k)
            failing += PFails(k);
        for (int m = 0; m < ECC_Q_CODEWORDS; ++m)
            failing += QFails(m);
        return failing;
    }

    bool Known(int at) const
    {
        for (int i = 0; i < 2; ++i)
            if (at >= known_.first[i] && at < known_.first[i] + known_.count[i])
                return true;
        return false;
    }

    bool QFailsAt(int at) const
    {
        int m, j;
        QOf(at, m, j);
        return QFails(m);
    }

    // Adds error value e to byte at and to the syndromes of both its codewords.
    void Flip(int at, uint8_t e)
    {
        if (e == 0)
            return;
        h_[at] ^= e;
        if (at < P_AREA) {
            const int k = at % P_ROW;
            p_[k] ^= e;
            p_[ECC_P_CODEWORDS + k] ^= MulAlphaPower(e, P_N - 1 - at / P_ROW);
            pSingle_[k] = static_cast<int8_t>(LocateSingleError(p_[k], p_[ECC_P_CODEWORDS + k], P_N));
        }
        int m, j;
        QOf(at, m, j);
        q_[m] ^= e;
        q_[ECC_Q_CODEWORDS + m] ^= MulAlphaPower(e, Q_N - 1 - j);
        qSingle_[m] = static_cast<int8_t>(LocateSingleError(q_[m], q_[ECC_Q_CODEWORDS + m], Q_N));
    }

    // Fills positions i0 and i1 of an n-byte codeword with syndromes s0, s1:
    // e0 + e1 = s0 and a0 e0 + a1 e1 = s1 with a = alpha^(n-1-i).
    void SolveErasures(uint8_t s0, uint8_t s1, int n, int i0, int at0, int i1, int at1)
    {
        const uint8_t a0 = GfExp256[n - 1 - i0], a1 = GfExp256[n - 1 - i1];
        const uint8_t e1 = Divide(s1 ^ MulAlphaPower(s0, n - 1 - i0), a0 ^ a1);
        Flip(at0, s0 ^ e1);
        Flip(at1, e1);
    }

    // After a correction at byte at (on P codeword k), does its Q codeword
    // agree as much as trust asks?
    bool QAgrees(int at, Trust trust) const
    {
        int m, j;
        QOf(at, m, j);
        if (!QFails(m))
            return true;
        if (trust == STRICT)
            return false;
        const int y = qSingle_[m];
        if (y < 0 || Known(QByte(m, y)))
            return false;
        if (y >= Q_DATA)
            return DiagonalPassesP(m);
        const int other = QByte(m, y), k = other % P_ROW;
        const uint8_t e = q_[m];
        return p_[k] == e && p_[ECC_P_CODEWORDS + k] == MulAlphaPower(e, P_N - 1 - other / P_ROW);
    }

    // The same for a correction at P-area byte at found by its Q codeword.
    bool PAgrees(int at, Trust trust) const
    {
        const int k = at % P_ROW;
        if (!PFails(k))
            return true;
        if (trust == STRICT)
            return false;
        const int i = pSingle_[k];
        if (i < 0 || Known(PByte(k, i)))
            return false;
        int m, j;
        QOf(PByte(k, i), m, j);
        const uint8_t e = p_[k];
        return q_[m] == e && q_[ECC_Q_CODEWORDS + m] == MulAlphaPower(e, Q_N - 1 - j);
    }

    int PPass(Trust trust)
    {
        int changed = 0;
        for (int k = 0; k < ECC_P_CODEWORDS; ++k) {
            const int i = pSingle_[k];
            if (i < 0)
                continue;
            const int at = PByte(k, i);
            const uint8_t e = p_[k];
            if (Known(at) || (trust == CAUTIOUS && !QFailsAt(at)))
                continue;
            Flip(at, e);
            if (trust <= CONFIRMED && !QAgrees(at, trust)) {
                Flip(at, e); // undo
                continue;
            }
            ++changed;
        }
        return changed;
    }

    // A diagonal crosses every column of its plane once, so every P codeword
    // across Q codeword m passes exactly when its whole plane passes P.
    bool DiagonalPassesP(int m) const
    {
        for (int k = m & 1; k < ECC_P_CODEWORDS; k += 2)
            if (PFails(k))
                return false;
        return true;
    }

    // A Q parity byte lies on no P codeword: short of BOLD it is corrected
    // only when every P codeword across its diagonal passes, which vouches
    // for the diagonal's data bytes.
    int QPass(Trust trust)
    {
        int changed = 0;
        for (int m = 0; m < ECC_Q_CODEWORDS; ++m) {
            const int j = qSingle_[m];
            if (j < 0)
                continue;
            const int at = QByte(m, j);
            const uint8_t e = q_[m];
            if (Known(at))
                continue;
            if (j >= Q_DATA) {
                if (trust != BOLD && !DiagonalPassesP(m))
                    continue;
                Flip(at, e);
                ++changed;
                continue;
            }
            if (trust == CAUTIOUS && !PFails(at % P_ROW))
                continue;
            Flip(at, e);
            if (trust <= CONFIRMED && !PAgrees(at, trust)) {
                Flip(at, e);
                continue;
            }
            ++changed;
        }
        return changed;
    }

    // A failing P codeword with exactly two bytes on failing Q codewords:
    // those two are the likely errors, and two checks fill two erasures.
    // Every diagonal of a plane crosses each of its columns once, so only a
    // plane with two or three failing Q codewords (one may cross at a known
    // byte) can offer exactly two.
    int PErasures()
    {
        int changed = 0;
        for (int plane = 0; plane < 2; ++plane) {
            int failingQ = 0;
            for (int m = plane; m < ECC_Q_CODEWORDS; m += 2)
                failingQ += QFails(m);
            if (failingQ < 2 || failingQ > 3)
                continue;
            for (int k = plane; k < ECC_P_CODEWORDS; k += 2) {
                if (!PFails(k))
                    continue;
                int rows[3], count = 0;
                for (int i = 0; i < P_N && count < 3; ++i)
                    if (!Known(PByte(k, i)) && QFailsAt(PByte(k, i)))
                        rows[count++] = i;
                if (count != 2)
                    continue;
                SolveErasures(p_[k], p_[ECC_P_CODEWORDS + k], P_N, rows[0], PByte(k, rows[0]), rows[1],
                              PByte(k, rows[1]));
                ++changed;
            }
        }
        return changed;
    }

    // For Q only the case with no suspect among the diagonal's data bytes
    // (every P codeword across it passes): then the two Q parity bytes, on no
    // P codeword, are the errors. Two data suspects are no such evidence:
    // the Q parity bytes may be wrong as well, unseen by any P codeword.
    int QErasures()
    {
        int changed = 0;
        for (int m = 0; m < ECC_Q_CODEWORDS; ++m) {
            if (!QFails(m) || !DiagonalPassesP(m))
                continue;
            SolveErasures(q_[m], q_[ECC_Q_CODEWORDS + m], Q_N, Q_DATA, QByte(m, Q_DATA), Q_DATA + 1,
                          QByte(m, Q_DATA + 1));
            ++changed;
        }
        return changed;
    }

    // A codeword that reads as all zeros passes its own checks, yet a
    // dropout reads exactly so: it proves nothing.
    bool PZero(int k) const
    {
        for (int i = 0; i < P_N; ++i)
            if (h_[PByte(k, i)] != 0 && !Known(PByte(k, i)))
                return false;
        return true;
    }

    bool QZero(int m) const
    {
        for (int j = 0; j < Q_N; ++j)
            if (h_[QByte(m, j)] != 0 && !Known(QByte(m, j)))
                return false;
        return true;
    }

    // The P codewords (or Q codewords) of a plane that fail or read as all
    // zeros, when there are exactly two of them.
    bool TwoSuspectsP(int plane, int suspects[2]) const
    {
        int count = 0;
        for (int k = plane; k < ECC_P_CODEWORDS; k += 2) {
            if (!PFails(k) && !PZero(k))
                continue;
            if (count == 2)
                return false;
            suspects[count++] = k;
        }
        return count == 2;
    }

    bool TwoSuspectsQ(int plane, int suspects[2]) const
    {
        int count = 0;
        for (int m = plane; m < ECC_Q_CODEWORDS; m += 2) {
            if (!QFails(m) && !QZero(m))
                continue;
            if (count == 2)
                return false;
            suspects[count++] = m;
        }
        return count == 2;
    }

    // Every Q codeword of a plane crosses each of its P codewords once. With
    // exactly two suspect P codewords in the plane, the errors of each
    // failing Q codeword are taken to lie at its two crossings with them (Q
    // parity bytes intact), and the same the other way round: a failing P
    // codeword crosses two suspect Q codewords at two rows. The EDC judges
    // the guess.
    int Crossings()
    {
        int changed = 0, suspects[2];
        for (int plane = 0; plane < 2; ++plane) {
            if (TwoSuspectsP(plane, suspects)) {
                const int j0 = suspects[0] >> 1, j1 = suspects[1] >> 1;
                for (int m = plane; m < ECC_Q_CODEWORDS; m += 2) {
                    const int at0 = QByte(m, j0), at1 = QByte(m, j1);
                    if (!QFails(m) || Known(at0) || Known(at1))
                        continue;
                    SolveErasures(q_[m], q_[ECC_Q_CODEWORDS + m], Q_N, j0, at0, j1, at1);
                    ++changed;
                }
            }
            if (TwoSuspectsQ(plane, suspects)) {
                for (int k = plane; k < ECC_P_CODEWORDS; k += 2) {
                    const int c = k >> 1;
                    const int i0 = ((suspects[0] >> 1) + c) % 26, i1 = ((suspects[1] >> 1) + c) % 26;
                    const int at0 = PByte(k, i0), at1 = PByte(k, i1);
                    if (!PFails(k) || Known(at0) || Known(at1))
                        continue;
                    SolveErasures(p_[k], p_[ECC_P_CODEWORDS + k], P_N, i0, at0, i1, at1);
                    ++changed;
                }
            }
        }
        return changed;
    }

    // Marks byte at filled, on both its codewords.
    void Filled(int at)
    {
        unfilled_[at] = 0;
        int m, j;
        QOf(at, m, j);
        --qUnfilled_[m];
        if (at < P_AREA)
            --pUnfilled_[at % P_ROW];
    }

    // Fills the one or two unfilled bytes (positions i0, i1 of an n-byte
    // codeword, at0, at1 in the area; i1 < 0 for one) from the codeword's
    // syndromes s0, s1. One byte takes the error s0 only where s1 places it.
    bool FillCodeword(uint8_t s0, uint8_t s1, int n, int i0, int at0, int i1, int at1)
    {
        if (i1 < 0) {
            if (MulAlphaPower(s0, n - 1 - i0) != s1)
                return false;
            Flip(at0, s0);
            Filled(at0);
            return true;
        }
        SolveErasures(s0, s1, n, i0, at0, i1, at1);
        Filled(at0);
        Filled(at1);
        return true;
    }

    bool FillP(int k)
    {
        int rows[2] = {-1, -1}, count = 0;
        for (int i = 0; i < P_N && count < 2; ++i)
            if (unfilled_[PByte(k, i)])
                rows[count++] = i;
        return FillCodeword(p_[k], p_[ECC_P_CODEWORDS + k], P_N, rows[0], PByte(k, rows[0]), rows[1],
                            rows[1] < 0 ? -1 : PByte(k, rows[1]));
    }

    bool FillQ(int m)
    {
        int at[2] = {-1, -1}, pos[2] = {-1, -1}, count = 0;
        for (int j = 0; j < Q_N && count < 2; ++j)
            if (unfilled_[QByte(m, j)]) {
                pos[count] = j;
                at[count++] = QByte(m, j);
            }
        return FillCodeword(q_[m], q_[ECC_Q_CODEWORDS + m], Q_N, pos[0], at[0], pos[1], at[1]);
    }

    uint8_t *h_;
    const EccKnownBytes &known_;
    const bool qFirst_;
    uint8_t p_[ECC_P_SYNDROME_BYTES];
    uint8_t q_[ECC_Q_SYNDROME_BYTES];
    // Position of the single error each codeword's syndromes describe, or
    // -1 (clean, or no single error): kept with the syndromes, since the
    // passes ask far more often than a byte changes.
    int8_t pSingle_[ECC_P_CODEWORDS];
    int8_t qSingle_[ECC_Q_CODEWORDS];
    // The erasures of FillWindow: which bytes are still unfilled, and how
    // many on each codeword.
    uint8_t unfilled_[ECC_AREA_BYTES];
    int8_t pUnfilled_[ECC_P_CODEWORDS];
    int8_t qUnfilled_[ECC_Q_CODEWORDS];
};

} // namespace

// With the data part u of a codeword as stored and p' the parity the encoder
// gives for u, the stored parity p differs by D = p + p'; the parity bytes
// stand at positions n-2 and n-1 (weights alpha and 1), so S0 = D0 + D1 and
// S1 = alpha D0 + D1.
void ComputeAreaSyndromes(const uint8_t *h, uint8_t syndromesP[ECC_P_SYNDROME_BYTES],
                          uint8_t syndromesQ[ECC_Q_SYNDROME_BYTES])
{
    uint8_t t[ECC_AREA_BYTES];
    memcpy(t, h, sizeof t);
    // Q first: it covers the stored P parity, which the P call then replaces.
    ComputeEccQ(t);
    ComputeEccP(t);
    auto finish = [](const uint8_t *stored0, const uint8_t *stored1, const uint8_t *fresh0, const uint8_t *fresh1,
                     int count, uint8_t *s0, uint8_t *s1) {
        for (int i = 0; i < count; ++i) {
            const uint8_t d0 = stored0[i] ^ fresh0[i], d1 = stored1[i] ^ fresh1[i];
            s0[i] = d0 ^ d1;
            s1[i] = MulAlphaPower(d0, 1) ^ d1;
        }
    };
    finish(h + 2064, h + 2150, t + 2064, t + 2150, ECC_P_CODEWORDS, syndromesP, syndromesP + ECC_P_CODEWORDS);
    finish(h + Q_PARITY0, h + Q_PARITY1, t + Q_PARITY0, t + Q_PARITY1, ECC_Q_CODEWORDS, syndromesQ,
           syndromesQ + ECC_Q_CODEWORDS);
}

namespace {

bool IsKnown(const EccKnownBytes &known, int at)
{
    for (int i = 0; i < 2; ++i)
        if (at >= known.first[i] && at < known.first[i] + known.count[i])
            return true;
    return false;
}

// The bytes that the P codewords (or, with isQ, the Q codewords) with a
// single error point at, in increasing order; returns their number.
int PointedBytes(const EccAreaSyndromes &s, const EccKnownBytes &known, bool isQ, int bytes[ECC_P_CODEWORDS])
{
    int count = 0;
    const int codewords = isQ ? ECC_Q_CODEWORDS : ECC_P_CODEWORDS;
    for (int k = 0; k < codewords; ++k) {
        const int i = isQ ? LocateSingleError(s.q[k], s.q[ECC_Q_CODEWORDS + k], Q_N)
                          : LocateSingleError(s.p[k], s.p[ECC_P_CODEWORDS + k], P_N);
        if (i < 0)
            continue;
        const int at = isQ ? QByte(k, i) : PByte(k, i);
        if (IsKnown(known, at))
            continue;
        int n = count++;
        for (; n > 0 && bytes[n - 1] > at; --n)
            bytes[n] = bytes[n - 1];
        bytes[n] = at;
    }
    return count;
}

// The most of the sorted bytes that fit in a span of span bytes: their
// first and last into lo, hi; returns how many.
int DensestRun(const int *bytes, int count, int span, int &lo, int &hi)
{
    int best = 0;
    for (int a = 0, b = 0; b < count; ++b) {
        while (bytes[b] - bytes[a] >= span)
            ++a;
        if (b - a + 1 > best) {
            best = b - a + 1;
            lo = bytes[a];
            hi = bytes[b];
        }
    }
    return best;
}

EccWindow Window(int first, int last)
{
    if (first < 0)
        first = 0;
    if (last >= ECC_AREA_BYTES)
        last = ECC_AREA_BYTES - 1;
    return {first, last - first + 1};
}

} // namespace

// A burst of 87..171 bytes at s..s+L-1 of the P area leaves two wrong
// bytes in the P codewords of s..s+L-87 and of s+86..s+L-1 and one in each
// between: those point at the bytes s+L-86..s+85 themselves, so the last
// and the first of them give the burst's ends back. Beyond 171 bytes no P
// codeword has a single error; the Q codewords that cross the burst once
// point into it, and the window is laid around them.
int PlaceBurstWindows(const EccAreaSyndromes &s, const EccKnownBytes &known, EccWindow windows[ECC_BURST_MAX_WINDOWS])
{
    int count = 0, bytes[ECC_P_CODEWORDS], lo = 0, hi = 0;
    const int pointedP = PointedBytes(s, known, false, bytes);
    if (DensestRun(bytes, pointedP, P_ROW, lo, hi) >= 2) {
        windows[count++] = Window(hi - 85, lo + 85);
        windows[count++] = Window(hi - 85 - 8, lo + 85 + 8);
    }
    const int pointedQ = PointedBytes(s, known, true, bytes);
    if (DensestRun(bytes, pointedQ, 200, lo, hi) >= 2) {
        const int middle = (lo + hi) / 2;
        windows[count++] = Window(middle - 100, middle + 99);
        windows[count++] = Window(middle - 120, middle + 119);
    }
    return count;
}

int DecodeEccArea(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s, int attempt)
{
    Decoder decoder(h, known, s, attempt % 2 == 1);
    switch (attempt) {
    case ECC_GRADED_P_FIRST:
    case ECC_GRADED_Q_FIRST:
        return decoder.Run(STRICT, ERASURE_STEP);
    case ECC_BOLD_P_FIRST:
    case ECC_BOLD_Q_FIRST:
        return decoder.Run(BOLD, ERASURE_STEP);
    case ECC_PLAIN_P_FIRST:
    case ECC_PLAIN_Q_FIRST:
        return decoder.Run(BOLD, 0);
    default:
        return decoder.Run(BOLD, CROSSING_STEP);
    }
}

int DecodeEccBurst(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s, EccWindow window)
{
    Decoder decoder(h, known, s, false);
    decoder.FillWindow(window);
    return decoder.Run(STRICT, ERASURE_STEP);
}
