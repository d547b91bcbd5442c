#pragma once

// OSTREL_AVX2_CLONE before a function's definition compiles it twice, for the baseline x86-64 (SSE2)
// the engine is built for and for AVX2, and lets the loader pick one when the program or plug-in is
// loaded (an IFUNC: no test on the audio thread, no system call). The AVX2 body evaluates twice the
// lanes at once in the loops the compiler vectorises.
//
// Both bodies give the same bits. Every lane of a vector operation rounds as the scalar operation
// does, whatever the vector's width; the engine is compiled with -ffp-contract=off, so no multiply
// and add is fused (the clone enables AVX2 only, not FMA, besides); and no floating-point reduction is
// reassociated without -ffast-math. The engine's tests compare the clones' results with per-sample
// code, and the golden renders with stored hashes. To run the baseline bodies on a machine with AVX2,
// run a test binary under `qemu-x86_64 -cpu Nehalem` (glibc's tunables do not reach GCC's CPU check).
//
// Only the run functions whose loops gained from it carry it (measured: the saturator, compressor,
// character-chain and voice runs and the engine's output stage); the oversampler's, limiter's and
// true-peak estimator's loops ran no faster.
//
// It is empty elsewhere: other architectures and compilers; a build that targets AVX2 already; a
// ThreadSanitizer build, whose instrumented resolver calls into the sanitizer's runtime while the
// loader is still relocating and crashes the program before main (GCC 12); and a build with
// GRAVLOX_NO_AVX2_CLONES defined, to compare.
#if defined(__SANITIZE_THREAD__)
#define OSTREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSTREL_THREAD_SANITIZER 1
#endif
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX2__) && !defined(OSTREL_THREAD_SANITIZER) &&   \
    !defined(GRAVLOX_NO_AVX2_CLONES)
#define OSTREL_AVX2_CLONE [[gnu::target_clones("avx2", "default")]]
#else
#define OSTREL_AVX2_CLONE
#endif
