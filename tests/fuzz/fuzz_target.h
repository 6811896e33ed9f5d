// One fuzz target: a function over arbitrary bytes that aborts when an
// invariant breaks. The same function serves libFuzzer (the fuzz build
// defines DRAVONIS_LIBFUZZER and gets one executable per target) and the
// corpus replay test of the ordinary suites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using FuzzFunction = int (*)(const uint8_t *data, size_t size);

#ifdef DRAVONIS_LIBFUZZER
#define FUZZ_ENTRY(name)                                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)      \
    {                                                                             \
        return name(data, size);                                                  \
    }
#else
#define FUZZ_ENTRY(name)
#endif

// Defines the function name(data, size) and, in the fuzz build, the libFuzzer
// entry point that calls it.
#define FUZZ_TARGET(name)                                  \
    int name(const uint8_t *data, size_t size);            \
    FUZZ_ENTRY(name)                                       \
    int name(const uint8_t *data, size_t size)

// A broken invariant: says which and aborts, so that libFuzzer keeps the
// input and the replay test fails.
#define FUZZ_CHECK(condition)                                                      \
    do {                                                                           \
        if (!(condition)) {                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                          \
        }                                                                          \
    } while (0)

// Takes bytes off the front of the input; zeros once it is used up.
struct FuzzInput {
    const uint8_t *data;
    size_t size;

    uint8_t Byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    uint32_t Word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return v;
    }
    // Fills count bytes, zero-padding what the input lacks.
    void Fill(uint8_t *out, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = Byte();
    }
};
