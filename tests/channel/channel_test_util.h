// Helpers shared by the channel suites: random buffers, bit-by-bit field
// arithmetic (so the tests never lean on the tables they check) and a way to
// run a check against the zero delay state of a freshly started program.
#pragma once

#include <dravonis/channel.h>
#include "codec_test_util.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

inline std::vector<uint8_t> RandomBytes(std::mt19937 &rng, size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (auto &b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

// Product in GF(2^6) modulo x^6 + x + 1, shift and add.
inline uint8_t Gf64MulBitwise(uint8_t a, uint8_t b)
{
    unsigned product = 0, x = a & 0x3F;
    for (b &= 0x3F; b; b >>= 1) {
        if (b & 1)
            product ^= x;
        x <<= 1;
        if (x & 0x40)
            x ^= 0x43;
    }
    return static_cast<uint8_t>(product);
}

inline uint8_t Gf64PowBitwise(int n)
{
    uint8_t v = 1;
    for (int i = 0; i < n; ++i)
        v = Gf64MulBitwise(v, 2);
    return v;
}

// Syndrome r of a length-n codeword: sum over i of w_i * alpha^(r (n - 1 - i)).
template <typename Mul, typename Pow>
uint8_t Syndrome(const uint8_t *w, int n, int r, Mul mul, Pow pow)
{
    uint8_t s = 0;
    for (int i = 0; i < n; ++i)
        s ^= mul(w[i], pow(r * (n - 1 - i)));
    return s;
}

inline uint8_t Syndrome256(const uint8_t *w, int n, int r)
{
    return Syndrome(w, n, r, GfMulBitwise, GfPowBitwise);
}

inline uint8_t Syndrome64(const uint8_t *w, int n, int r)
{
    return Syndrome(w, n, r, Gf64MulBitwise, Gf64PowBitwise);
}

// Runs checks (a callable of EXPECTs) in a child process that GoogleTest
// starts afresh from main(), so every global delay state is still zero
// whatever the tests before it did. The child prints its failures and exits
// with 1 if there were any.
template <typename Checks>
[[noreturn]] void RunChecksAndExit(Checks checks)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        checks();
    }
    int failed = 0;
    for (int i = 0; i < results.size(); ++i) {
        const auto &r = results.GetTestPartResult(i);
        if (r.failed()) {
            ++failed;
            std::fprintf(stderr, "%s:%d: %s\n", r.file_name(), r.line_number(), r.message());
        }
    }
    std::exit(failed ? 1 : 0);
}

#define EXPECT_FROM_ZERO_STATE(...)                          \
    do {                                                     \
        GTEST_FLAG_SET(death_test_style, "threadsafe");      \
        EXPECT_EXIT(RunChecksAndExit(__VA_ARGS__), ::testing::ExitedWithCode(0), ""); \
    } while (0)
