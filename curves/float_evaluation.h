// Every curve result is defined to the last bit of single precision, formed
// through doubles where the defined route does so. That holds only where each
// operation rounds to its own type. Where the compiler keeps intermediates in
// a wider type (FLT_EVAL_METHOD 1 or 2: x87 arithmetic on 32-bit x86 keeps
// them in extended precision) or does not say how it evaluates them (-1), a
// value can round twice, or once too few, and come out one unit off with no
// sign of it. Such a build stops here instead of giving other bits. On 32-bit
// x86 the build description asks GCC and Clang for SSE2 arithmetic
// (-msse2 -mfpmath=sse), which rounds every operation.
#pragma once

#include <cfloat>

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error                                                                         \
    "Arcwright needs FLT_EVAL_METHOD == 0: this target evaluates floating-point intermediates in a wider type, which gives other bits than the defined single-precision results; on 32-bit x86 use SSE2 arithmetic (-msse2 -mfpmath=sse)"
#endif
