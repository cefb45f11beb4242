// Flush-to-zero and denormals-are-zero for the length of one render call. Both
// shells run the core under this setting, so their outputs agree bit for bit; the
// caller's floating-point state comes back when the guard goes.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TARVIK_HAVE_MXCSR 1
#endif

class DenormalGuard {
public:
#if TARVIK_HAVE_MXCSR
    DenormalGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
    ~DenormalGuard() { _mm_setcsr(saved); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned int saved;
#endif
};
