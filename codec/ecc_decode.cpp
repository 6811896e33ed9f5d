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

class Decoder {
public:
    Decoder(uint8_t *h, const EccKnownBytes &known, bool qFirst)
        : h_(h), known_(known), qFirst_(qFirst)
    {
        ComputeAreaSyndromes(h, p_, q_);
        for (int k = 0; k < ECC_P_CODEWORDS; ++k)
            pSingle_[k] = static_cast<int8_t>(LocateSingleError(p_[k], p_[ECC_P_CODEWORDS + k], P_N));
        for (int m = 0; m < ECC_Q_CODEWORDS; ++m)
            qSingle_[m] = static_cast<int8_t>(LocateSingleError(q_[m], q_[ECC_Q_CODEWORDS + m], Q_N));
    }

    // Each round runs the strictest level from `strictest` on that changes
    // something; erasures only once every level short of BOLD has stalled.
    // Returns the fewest codewords that failed at once (0: all clear).
    int Run(Trust strictest)
    {
        int fewest = Failing(), stalled = 0;
        for (int round = 0; round < MAX_ROUNDS && fewest > 0; ++round) {
            bool changed = false;
            for (int trust = strictest; trust < BOLD && !changed; ++trust)
                changed = Pass(static_cast<Trust>(trust)) > 0;
            if (!changed)
                changed = PErasures() + QErasures() > 0;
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

int DecodeEccArea(uint8_t *h, const EccKnownBytes &known, int attempt)
{
    // The graded levels, then a drive's plain iteration; each P first and Q
    // first. A pattern that misleads one (a codeword of one direction that
    // mimics a single error before the other direction has fixed its bytes)
    // rarely misleads them all.
    Decoder decoder(h, known, attempt % 2 == 1);
    return decoder.Run(attempt < 2 ? STRICT : BOLD);
}
