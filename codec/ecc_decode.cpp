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
// caller tries P-first and Q-first orders, graded, bold and plain, and
// compares every result that its EDC accepts. Damage that comes in shapes
// has attempts of its own: a codeword read as all zeros passes its checks
// and is only a suspect (Crossings), and a burst is filled as a run of
// erasures once the codewords that point at it have placed it (FillWindow).
//
// Syndromes are computed once from the stored and the recomputed parity (the
// fast parity kernels do the heavy part) and afterwards kept exact by
// updating both codewords of every byte that is changed.
#include "codec/ecc_decode.h"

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

// Failing codewords past which a filled burst window is taken to be in the
// wrong place.
constexpr int ECC_BURST_STRAYS = 16;

// The words of a Q codeword where a long burst may cross it at just two
// bytes (PlaceLongBurstWindow).
constexpr int LONG_BURST_FIRST_WORD = 15, LONG_BURST_LAST_WORD = 25;
constexpr int LONG_BURST_MAX_PAIRS = 64;
constexpr int LONG_BURST_SPARED = 8;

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

// Byte j of Q codeword m, and the Q codeword of each byte and its position
// there, once for all (the decoder asks for them in its inner loops). A
// P-area byte at row r, column c sits on diagonal (r - c) mod 26 at
// position c.
struct QPlace {
    uint8_t m, j;
};

struct QLayout {
    uint16_t byte[ECC_Q_CODEWORDS][Q_N];
    QPlace place[ECC_AREA_BYTES];
};

constexpr QLayout MakeQLayout()
{
    QLayout layout = {};
    for (int m = 0; m < ECC_Q_CODEWORDS; ++m) {
        for (int j = 0; j < Q_N; ++j) {
            const int at = j < Q_DATA ? (P_ROW * (m >> 1) + 88 * j + (m & 1)) % P_AREA
                                      : (j == Q_DATA ? Q_PARITY0 : Q_PARITY1) + m;
            layout.byte[m][j] = static_cast<uint16_t>(at);
            layout.place[at] = {static_cast<uint8_t>(m), static_cast<uint8_t>(j)};
        }
    }
    return layout;
}

constexpr QLayout kQLayout = MakeQLayout();

inline int QByte(int m, int j)
{
    return kQLayout.byte[m][j];
}

inline void QOf(int at, int &m, int &j)
{
    m = kQLayout.place[at].m;
    j = kQLayout.place[at].j;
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

// Keeps the single-error position of a codeword (and its bit) with its
// syndromes.
void LocateAreaP(EccAreaSyndromes &s, int k)
{
    s.pSingle[k] = static_cast<int8_t>(LocateSingleError(s.p[k], s.p[ECC_P_CODEWORDS + k], P_N));
    const uint64_t bit = uint64_t{1} << (k & 63);
    s.pLocated[k >> 6] = s.pSingle[k] >= 0 ? s.pLocated[k >> 6] | bit : s.pLocated[k >> 6] & ~bit;
}

void LocateAreaQ(EccAreaSyndromes &s, int m)
{
    s.qSingle[m] = static_cast<int8_t>(LocateSingleError(s.q[m], s.q[ECC_Q_CODEWORDS + m], Q_N));
    const uint64_t bit = uint64_t{1} << m;
    s.qLocated = s.qSingle[m] >= 0 ? s.qLocated | bit : s.qLocated & ~bit;
}

// What a round may do besides single-error corrections.
enum Steps {
    ERASURE_STEP = 1,  // PErasures and QErasures
    CROSSING_STEP = 2, // Crossings
    NO_BOLD_STEP = 4,  // never a correction without trust
};

class Decoder {
public:
    Decoder(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s, bool qFirst)
        : h_(h), known_(known), qFirst_(qFirst), s_(s)
    {
        zeroPInPlane_[0] = zeroPInPlane_[1] = 0;
        memset(zeroP_, 0, sizeof zeroP_);
        memset(zeroQ_, 0, sizeof zeroQ_);
    }

    // ECC_USED_* bits of what the decoding has made use of so far.
    unsigned Used() const { return used_; }

    // Each round runs the strictest level from `strictest` on that changes
    // something, with the erasure steps of `steps` where they come in.
    // Returns the fewest codewords that failed at once (0: all clear).
    int Run(Trust strictest, unsigned steps)
    {
        int fewest = Failing(), stalled = 0;
        for (int round = 0; round < MAX_ROUNDS && fewest > 0; ++round) {
            bool changed = false;
            for (int trust = strictest; trust < BOLD && !changed; ++trust)
                changed = Pass(static_cast<Trust>(trust)) > 0;
            if (!changed && (steps & ERASURE_STEP) && PErasures() + QErasures() > 0) {
                changed = true;
                used_ |= ECC_USED_ERASURE_STEP;
            }
            if (!changed && (steps & CROSSING_STEP) && Crossings() > 0) {
                changed = true;
                used_ |= ECC_USED_CROSSINGS;
            }
            if (!changed && (steps & NO_BOLD_STEP))
                break;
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
    // Returns how many codewords fail then.
    int FillWindow(EccWindow window)
    {
        memset(pUnfilled_, 0, sizeof pUnfilled_);
        memset(qUnfilled_, 0, sizeof qUnfilled_);
        const int last = window.first + window.count < ECC_AREA_BYTES ? window.first + window.count : ECC_AREA_BYTES;
        for (int at = window.first < 0 ? 0 : window.first; at < last; ++at)
            Unfilled(at);
        return Fill();
    }

    // The same with every byte where a failing P codeword crosses a failing
    // Q codeword, and the Q parity of every failing Q codeword, taken as an
    // erasure: where the damage hides in a few codewords of each direction,
    // those bytes hold it.
    int FillCrossings()
    {
        memset(pUnfilled_, 0, sizeof pUnfilled_);
        memset(qUnfilled_, 0, sizeof qUnfilled_);
        for (int k = 0; k < ECC_P_CODEWORDS; ++k) {
            if (!PFails(k))
                continue;
            for (int i = 0; i < P_N; ++i)
                if (QFailsAt(PByte(k, i)))
                    Unfilled(PByte(k, i));
        }
        // A Q parity byte lies on no P codeword: on a failing Q codeword it
        // is as suspect as the crossings.
        for (int m = 0; m < ECC_Q_CODEWORDS; ++m)
            if (QFails(m)) {
                Unfilled(QByte(m, Q_DATA));
                Unfilled(QByte(m, Q_DATA + 1));
            }
        return Fill();
    }

    // The same with the bytes of erased taken as erasures.
    int FillErasures(const uint64_t erased[ECC_AREA_WORDS])
    {
        memset(pUnfilled_, 0, sizeof pUnfilled_);
        memset(qUnfilled_, 0, sizeof qUnfilled_);
        for (int w = 0; w < ECC_AREA_WORDS; ++w)
            for (uint64_t bits = erased[w]; bits != 0; bits &= bits - 1)
                Unfilled(64 * w + __builtin_ctzll(bits));
        return Fill();
    }

private:
    // Marks area byte at (unless known) an erasure on both its codewords.
    void Unfilled(int at)
    {
        if (Known(at))
            return;
        int m, j;
        QOf(at, m, j);
        qUnfilled_[m] |= uint64_t{1} << j;
        if (at < P_AREA)
            pUnfilled_[at % P_ROW] |= uint64_t{1} << (at / P_ROW);
    }

    // Fills the erasures that Unfilled marked, as FillWindow says.
    int Fill()
    {
        // Codewords to look at: first every one with one or two unfilled
        // bytes, then each whose count a fill lowers. A codeword whose one
        // unfilled byte its checks disagree on waits for the other direction.
        pending_ = 0;
        for (int k = 0; k < ECC_P_CODEWORDS; ++k)
            Enqueue(k);
        for (int m = 0; m < ECC_Q_CODEWORDS; ++m)
            Enqueue(ECC_P_CODEWORDS + m);
        for (int next = 0; next < pending_; ++next) {
            const int id = queue_[next];
            if (id < ECC_P_CODEWORDS)
                FillP(id);
            else
                FillQ(id - ECC_P_CODEWORDS);
        }
        return failing_;
    }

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

    void LocateP(int k) { LocateAreaP(s_, k); }
    void LocateQ(int m) { LocateAreaQ(s_, m); }

    bool PFails(int k) const { return (p_[k] | p_[ECC_P_CODEWORDS + k]) != 0; }
    bool QFails(int m) const { return (q_[m] | q_[ECC_Q_CODEWORDS + m]) != 0; }

    int Failing() const { return failing_; }

    bool Known(int at) const { return IsKnownByte(known_, at); }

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
            failing_ -= PFails(k);
            failingP_[k & 1] -= PFails(k);
            p_[k] ^= e;
            p_[ECC_P_CODEWORDS + k] ^= MulAlphaPower(e, P_N - 1 - at / P_ROW);
            LocateP(k);
            failing_ += PFails(k);
            failingP_[k & 1] += PFails(k);
            zeroPInPlane_[k & 1] -= zeroP_[k];
            zeroP_[k] = false;
        }
        int m, j;
        QOf(at, m, j);
        zeroQ_[m] = false;
        failing_ -= QFails(m);
        q_[m] ^= e;
        q_[ECC_Q_CODEWORDS + m] ^= MulAlphaPower(e, Q_N - 1 - j);
        LocateQ(m);
        failing_ += QFails(m);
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

    // Would the correction of P codeword k at byte at (which makes k clean)
    // leave the byte's Q codeword as trust asks? Judged on the syndromes the
    // correction would give, so a refused one costs no flip and undo.
    bool QWouldAgree(int k, int at, uint8_t e, Trust trust) const
    {
        int m, j;
        QOf(at, m, j);
        const uint8_t s0 = q_[m] ^ e, s1 = q_[ECC_Q_CODEWORDS + m] ^ MulAlphaPower(e, Q_N - 1 - j);
        if ((s0 | s1) == 0)
            return true;
        if (trust == STRICT)
            return false;
        const int y = LocateSingleError(s0, s1, Q_N);
        if (y < 0 || Known(QByte(m, y)))
            return false;
        if (y >= Q_DATA)
            return failingP_[m & 1] == 1 && zeroPInPlane_[m & 1] == 0; // k is the last failing one
        const int other = QByte(m, y), k2 = other % P_ROW;
        return k2 != k && p_[k2] == s0 && p_[ECC_P_CODEWORDS + k2] == MulAlphaPower(s0, P_N - 1 - other / P_ROW);
    }

    // The same for a correction of Q codeword m at P-area byte at.
    bool PWouldAgree(int m, int at, uint8_t e, Trust trust) const
    {
        const int k = at % P_ROW;
        const uint8_t s0 = p_[k] ^ e, s1 = p_[ECC_P_CODEWORDS + k] ^ MulAlphaPower(e, P_N - 1 - at / P_ROW);
        if ((s0 | s1) == 0)
            return true;
        if (trust == STRICT)
            return false;
        const int i = LocateSingleError(s0, s1, P_N);
        if (i < 0 || Known(PByte(k, i)))
            return false;
        int m2, j2;
        QOf(PByte(k, i), m2, j2);
        return m2 != m && q_[m2] == s0 && q_[ECC_Q_CODEWORDS + m2] == MulAlphaPower(s0, Q_N - 1 - j2);
    }

    int PPass(Trust trust)
    {
        int changed = 0;
        // A correction changes the locator of its own codeword only (and
        // those of the other direction), so the set taken here stays exact.
        for (int half = 0; half < 2; ++half)
        for (uint64_t located = pLocated_[half]; located != 0; located &= located - 1) {
            const int k = 64 * half + __builtin_ctzll(located);
            const int i = pSingle_[k];
            const int at = PByte(k, i);
            const uint8_t e = p_[k];
            if (Known(at) || (trust == CAUTIOUS && !QFailsAt(at)))
                continue;
            if (trust <= CONFIRMED && !QWouldAgree(k, at, e, trust))
                continue;
            Flip(at, e);
            ++changed;
        }
        return changed;
    }

    // A diagonal crosses every column of its plane once, so every P codeword
    // across Q codeword m passes exactly when its whole plane passes P (and
    // none of them is a suspect zero one).
    bool DiagonalPassesP(int m) const { return failingP_[m & 1] == 0 && zeroPInPlane_[m & 1] == 0; }

    // A Q parity byte lies on no P codeword: short of BOLD it is corrected
    // only when every P codeword across its diagonal passes, which vouches
    // for the diagonal's data bytes.
    int QPass(Trust trust)
    {
        int changed = 0;
        for (uint64_t located = qLocated_; located != 0; located &= located - 1) {
            const int m = __builtin_ctzll(located);
            const int j = qSingle_[m];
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
            if (trust <= CONFIRMED && !PWouldAgree(m, at, e, trust))
                continue;
            Flip(at, e);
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
    // Each solve changes only its own codeword's parity, so the planes can be
    // taken one by one and skipped while their P codewords fail.
    int QErasures()
    {
        int changed = 0;
        for (int plane = 0; plane < 2; ++plane)
        for (int m = plane; m < ECC_Q_CODEWORDS && DiagonalPassesP(plane); m += 2) {
            if (!QFails(m) || Known(QByte(m, Q_DATA)) || Known(QByte(m, Q_DATA + 1)))
                continue;
            SolveErasures(q_[m], q_[ECC_Q_CODEWORDS + m], Q_N, Q_DATA, QByte(m, Q_DATA), Q_DATA + 1,
                          QByte(m, Q_DATA + 1));
            ++changed;
        }
        return changed;
    }

public:
    // A codeword that reads as all zeros passes its own checks, yet a
    // dropout reads exactly so: it proves nothing. Marks each one that does
    // (known bytes aside); a codeword stays marked until a byte of it is
    // changed.
    void MarkZeroCodewords()
    {
        for (int k = 0; k < ECC_P_CODEWORDS; ++k) {
            zeroP_[k] = true;
            for (int i = 0; i < P_N && zeroP_[k]; ++i)
                zeroP_[k] = h_[PByte(k, i)] == 0 || InKnownRuns(known_, PByte(k, i));
            zeroPInPlane_[k & 1] += zeroP_[k];
            if (zeroP_[k])
                used_ |= ECC_USED_ZERO_SUSPECTS;
        }
        for (int m = 0; m < ECC_Q_CODEWORDS; ++m) {
            zeroQ_[m] = true;
            for (int j = 0; j < Q_N && zeroQ_[m]; ++j)
                zeroQ_[m] = h_[QByte(m, j)] == 0 || InKnownRuns(known_, QByte(m, j));
        }
    }

private:
    // The P codewords (or Q codewords) of a plane that fail or read as all
    // zeros, when there are exactly two of them.
    bool TwoSuspectsP(int plane, int suspects[2]) const
    {
        // The suspects are the failing codewords and the marked ones, which
        // may overlap (a codeword of known bytes can be marked and fail).
        if (failingP_[plane] > 2 || failingP_[plane] + zeroPInPlane_[plane] < 2)
            return false;
        int count = 0;
        for (int k = plane; k < ECC_P_CODEWORDS; k += 2) {
            if (!PFails(k) && !zeroP_[k])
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
            if (!QFails(m) && !zeroQ_[m])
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

    // Queues codeword id (P codewords 0..85, then the Q codewords) when it
    // has one or two unfilled bytes.
    void Enqueue(int id)
    {
        const uint64_t unfilled = id < ECC_P_CODEWORDS ? pUnfilled_[id] : qUnfilled_[id - ECC_P_CODEWORDS];
        const uint64_t rest = unfilled & (unfilled - 1); // the lowest bit cleared
        if (unfilled != 0 && (rest & (rest - 1)) == 0 && pending_ < QUEUE_SIZE)
            queue_[pending_++] = static_cast<int16_t>(id);
    }

    // Marks byte at filled, on both its codewords.
    void Filled(int at)
    {
        int m, j;
        QOf(at, m, j);
        qUnfilled_[m] &= ~(uint64_t{1} << j);
        Enqueue(ECC_P_CODEWORDS + m);
        if (at < P_AREA) {
            pUnfilled_[at % P_ROW] &= ~(uint64_t{1} << (at / P_ROW));
            Enqueue(at % P_ROW);
        }
    }

    // Fills the one or two unfilled positions of an n-byte codeword (the
    // bits of unfilled; byte(i) its area byte at position i) from the
    // codeword's syndromes s0, s1. One byte takes the error s0 only where s1
    // places it. False when the codeword has no such bytes (filled meanwhile
    // from the other direction, or more than two left) or its checks
    // disagree on its one byte.
    template <class ByteOf>
    bool FillCodeword(uint64_t unfilled, uint8_t s0, uint8_t s1, int n, ByteOf byte)
    {
        if (unfilled == 0)
            return false;
        const int i0 = __builtin_ctzll(unfilled);
        const uint64_t rest = unfilled & (unfilled - 1);
        if (rest == 0) {
            if (MulAlphaPower(s0, n - 1 - i0) != s1)
                return false;
            Flip(byte(i0), s0);
            Filled(byte(i0));
            return true;
        }
        if ((rest & (rest - 1)) != 0)
            return false;
        const int i1 = __builtin_ctzll(rest);
        SolveErasures(s0, s1, n, i0, byte(i0), i1, byte(i1));
        Filled(byte(i0));
        Filled(byte(i1));
        return true;
    }

    bool FillP(int k)
    {
        return FillCodeword(pUnfilled_[k], p_[k], p_[ECC_P_CODEWORDS + k], P_N, [k](int i) { return PByte(k, i); });
    }

    bool FillQ(int m)
    {
        return FillCodeword(qUnfilled_[m], q_[m], q_[ECC_Q_CODEWORDS + m], Q_N, [m](int j) { return QByte(m, j); });
    }

    uint8_t *h_;
    const EccKnownBytes &known_;
    const bool qFirst_;
    // The syndromes, kept exact with every change of a byte, and what is
    // kept with them.
    EccAreaSyndromes s_;
    uint8_t (&p_)[ECC_P_SYNDROME_BYTES] = s_.p;
    uint8_t (&q_)[ECC_Q_SYNDROME_BYTES] = s_.q;
    int8_t (&pSingle_)[ECC_P_CODEWORDS] = s_.pSingle;
    int8_t (&qSingle_)[ECC_Q_CODEWORDS] = s_.qSingle;
    uint64_t (&pLocated_)[2] = s_.pLocated;
    uint64_t &qLocated_ = s_.qLocated;
    int &failing_ = s_.failing;
    int (&failingP_)[2] = s_.failingP;
    int zeroPInPlane_[2]; // P codewords of each plane marked zero
    unsigned used_ = 0;
    // Codewords that read as all zeros (MarkZeroCodewords), untouched since.
    bool zeroP_[ECC_P_CODEWORDS];
    bool zeroQ_[ECC_Q_CODEWORDS];
    // The erasures of FillWindow: the positions still unfilled on each
    // codeword, one bit each.
    uint64_t pUnfilled_[ECC_P_CODEWORDS];
    uint64_t qUnfilled_[ECC_Q_CODEWORDS];
    // Every codeword is queued once at the start and filled at most once
    // (it has no unfilled byte left then), which queues three more at most:
    // itself after its first byte, and the other codeword of each byte.
    static constexpr int QUEUE_SIZE = 4 * (ECC_P_CODEWORDS + ECC_Q_CODEWORDS);
    int16_t queue_[QUEUE_SIZE];
    int pending_;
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

// The bytes that the P codewords with a single error point at, in
// increasing order (but for those next to a known byte); returns their
// number.
int PointedBytes(const EccAreaSyndromes &s, const EccKnownBytes &known, int bytes[ECC_P_CODEWORDS])
{
    int count = 0;
    for (int k = 0; k < ECC_P_CODEWORDS; ++k) {
        const int i = LocateSingleError(s.p[k], s.p[ECC_P_CODEWORDS + k], P_N);
        if (i < 0 || IsKnownByte(known, PByte(k, i)))
            continue;
        // Beside a known byte a burst leaves one error where it left two.
        const int at = PByte(k, i);
        if ((i > 0 && IsKnownByte(known, at - P_ROW)) || (i + 1 < P_N && IsKnownByte(known, at + P_ROW)))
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
// and the first of them give the burst's ends back. They lie within 86
// bytes of each other, and most of the P codewords that point anywhere
// point there (one with two errors points at a byte of its own only about
// once in ten); scattered errors point all over the area.
int PlaceBurstWindows(const EccAreaSyndromes &s, const EccKnownBytes &known, EccWindow windows[ECC_BURST_MAX_WINDOWS])
{
    int bytes[ECC_P_CODEWORDS], lo = 0, hi = 0;
    const int pointed = PointedBytes(s, known, bytes);
    const int together = DensestRun(bytes, pointed, P_ROW, lo, hi);
    if (together < 2 || 2 * together < pointed)
        return 0;
    // The second window reaches further on both sides: a codeword with two
    // errors may point next to the run, and a burst across known bytes
    // (Mode 1's zero bytes) leaves single errors beside them.
    windows[0] = Window(hi - 85, lo + 85);
    windows[1] = Window(hi - 85 - 16, lo + 85 + 16);
    return 2;
}

namespace {

// Bounds on a run of wrong bytes first..last: first in (firstAbove,
// firstAtMost], last in [lastAtLeast, lastBelow).
struct RunBounds {
    int firstAbove, firstAtMost, lastAtLeast, lastBelow;
};

// Would P codeword of byte at, with error e taken off that byte, be left
// with the one error of the row above or below (another byte of the same
// run)? Then the codeword holds exactly those two, and the run covers both
// and neither byte beyond them in the column (but for a known one, which is
// never wrong): bounds narrowed to that.
bool PConfirmsRun(const EccAreaSyndromes &s, const EccKnownBytes &known, int at, uint8_t e, RunBounds &bounds)
{
    const int k = at % P_ROW, i = at / P_ROW;
    const uint8_t s0 = s.p[k] ^ e, s1 = s.p[ECC_P_CODEWORDS + k] ^ MulAlphaPower(e, P_N - 1 - i);
    const int y = LocateSingleError(s0, s1, P_N);
    if (y < 0 || (y != i - 1 && y != i + 1) || IsKnownByte(known, PByte(k, y)))
        return false;
    const int top = i < y ? i : y, above = PByte(k, top) - P_ROW, below = PByte(k, top + 1) + P_ROW;
    if (top > 0 && !IsKnownByte(known, above) && above > bounds.firstAbove)
        bounds.firstAbove = above;
    if (PByte(k, top) < bounds.firstAtMost)
        bounds.firstAtMost = PByte(k, top);
    if (PByte(k, top + 1) > bounds.lastAtLeast)
        bounds.lastAtLeast = PByte(k, top + 1);
    if (top + 2 < P_N && !IsKnownByte(known, below) && below < bounds.lastBelow)
        bounds.lastBelow = below;
    return true;
}

// The bytes of a Q codeword's positions j, j+1 (88 bytes apart: one row
// down, one word right) both wrong, and nothing else on it: their error
// values from the codeword's two checks, each confirmed by its P codeword.
// The bounds are narrowed only when both hold.
bool ConfirmAdjacentPair(const EccAreaSyndromes &s, const EccKnownBytes &known, int m, int j, RunBounds &bounds)
{
    const int x = QByte(m, j), y = QByte(m, j + 1);
    if (y != x + 88 || IsKnownByte(known, x) || IsKnownByte(known, y))
        return false;
    const uint8_t s0 = s.q[m], s1 = s.q[ECC_Q_CODEWORDS + m];
    const uint8_t e1 = Divide(s1 ^ MulAlphaPower(s0, Q_N - 1 - j), GfExp256[Q_N - 1 - j] ^ GfExp256[Q_N - 2 - j]);
    const uint8_t e0 = s0 ^ e1;
    RunBounds narrowed = bounds;
    if (e0 == 0 || e1 == 0 || !PConfirmsRun(s, known, x, e0, narrowed) || !PConfirmsRun(s, known, y, e1, narrowed))
        return false;
    bounds = narrowed;
    return true;
}

} // namespace

// A burst of 172..257 bytes leaves two or three wrong bytes in every P
// codeword, so none points at it, and it covers a whole row. A Q codeword
// (a diagonal: one row down for each word right) that crosses it at two
// bytes and no more, one in each of two P codewords with exactly two wrong
// bytes, gives those two from its two checks, and each leaves its P
// codeword with the one error of the row next to it. Since the diagonal
// comes back to each row 26 words on, that happens only for words 16..25 or
// so (elsewhere it crosses the whole row twice). Each such pair bounds the
// burst: it covers the two bytes of each P codeword and neither byte beyond
// them in the column. A wrong guess holds by chance about once in 16,000
// tries; its bounds disagree with the others', so the bounds that most
// pairs agree on are taken.
int PlaceLongBurstWindow(const EccAreaSyndromes &s, const EccKnownBytes &known, EccWindow &window)
{
    // Such a burst crosses every P codeword (but for those of known bytes).
    if (s.failingP[0] + s.failingP[1] < ECC_P_CODEWORDS - LONG_BURST_SPARED)
        return 0;
    RunBounds pairs[LONG_BURST_MAX_PAIRS];
    int count = 0;
    // Once two pairs agree on the rows, only pairs near them are tried: the
    // burst spans four rows at most.
    int band = -1, lastRow = -9;
    for (int m = 0; m < ECC_Q_CODEWORDS && count < LONG_BURST_MAX_PAIRS; ++m) {
        if ((s.q[m] | s.q[ECC_Q_CODEWORDS + m]) == 0)
            continue;
        for (int j = LONG_BURST_FIRST_WORD; j <= LONG_BURST_LAST_WORD && count < LONG_BURST_MAX_PAIRS; ++j) {
            const int row = ((m >> 1) + j) % P_N;
            if (band >= 0 && (row < band - 2 || row > band + 2))
                continue;
            pairs[count] = {-1, ECC_AREA_BYTES, -1, ECC_AREA_BYTES};
            if (!ConfirmAdjacentPair(s, known, m, j, pairs[count]))
                continue;
            ++count;
            if (band < 0 && row >= lastRow - 1 && row <= lastRow + 1)
                band = row;
            lastRow = row;
        }
    }
    // The burst's first byte that the most pairs allow, and what those
    // pairs allow together.
    int best = 0;
    RunBounds agreed = {};
    for (int a = 0; a < count; ++a) {
        const int first = pairs[a].firstAtMost;
        RunBounds together = {-1, ECC_AREA_BYTES, -1, ECC_AREA_BYTES};
        int agreeing = 0;
        for (int b = 0; b < count; ++b) {
            const RunBounds &p = pairs[b];
            if (first <= p.firstAbove || first > p.firstAtMost)
                continue;
            ++agreeing;
            together.firstAbove = p.firstAbove > together.firstAbove ? p.firstAbove : together.firstAbove;
            together.lastBelow = p.lastBelow < together.lastBelow ? p.lastBelow : together.lastBelow;
            together.lastAtLeast = p.lastAtLeast > together.lastAtLeast ? p.lastAtLeast : together.lastAtLeast;
        }
        if (agreeing > best && together.lastAtLeast < together.lastBelow) {
            best = agreeing;
            agreed = together;
        }
    }
    if (best < 2)
        return 0;
    window = Window(agreed.firstAbove + 1, agreed.lastBelow - 1);
    return 1;
}

void PrepareAreaSyndromes(const uint8_t *h, EccAreaSyndromes &s)
{
    ComputeAreaSyndromes(h, s.p, s.q);
    s.pLocated[0] = s.pLocated[1] = s.qLocated = 0;
    s.failing = s.failingP[0] = s.failingP[1] = 0;
    for (int k = 0; k < ECC_P_CODEWORDS; ++k) {
        LocateAreaP(s, k);
        const bool fails = (s.p[k] | s.p[ECC_P_CODEWORDS + k]) != 0;
        s.failing += fails;
        s.failingP[k & 1] += fails;
    }
    for (int m = 0; m < ECC_Q_CODEWORDS; ++m) {
        LocateAreaQ(s, m);
        s.failing += (s.q[m] | s.q[ECC_Q_CODEWORDS + m]) != 0;
    }
}

int DecodeEccArea(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s, int attempt, unsigned *used)
{
    Decoder decoder(h, known, s, attempt % 2 == 1);
    int failing;
    switch (attempt) {
    case ECC_GRADED_P_FIRST:
    case ECC_GRADED_Q_FIRST:
        failing = decoder.Run(STRICT, ERASURE_STEP);
        break;
    case ECC_BOLD_P_FIRST:
    case ECC_BOLD_Q_FIRST:
        failing = decoder.Run(BOLD, ERASURE_STEP);
        break;
    case ECC_PLAIN_P_FIRST:
    case ECC_PLAIN_Q_FIRST:
        failing = decoder.Run(BOLD, 0);
        break;
    case ECC_CAUTIOUS_P_FIRST:
        failing = decoder.Run(STRICT, ERASURE_STEP | NO_BOLD_STEP);
        break;
    default:
        decoder.MarkZeroCodewords();
        failing = decoder.Run(BOLD, ERASURE_STEP | CROSSING_STEP);
        break;
    }
    if (used)
        *used = decoder.Used();
    return failing;
}

int DecodeEccCrossings(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s)
{
    Decoder decoder(h, known, s, false);
    decoder.FillCrossings();
    return decoder.Run(STRICT, ERASURE_STEP);
}

int DecodeEccBurst(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s, EccWindow window)
{
    Decoder decoder(h, known, s, false);
    const int failing = decoder.FillWindow(window);
    // A window in the right place leaves at most a few stray errors.
    if (failing > ECC_BURST_STRAYS)
        return failing;
    return decoder.Run(STRICT, ERASURE_STEP);
}

int DecodeEccErasures(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s,
                      const uint64_t erased[ECC_AREA_WORDS])
{
    Decoder decoder(h, known, s, false);
    return decoder.FillErasures(erased);
}
