// Eight doubles handled as one value, for the numeric kernels that are
// vectorised across independent elements. Each lane keeps its own
// arithmetic: with -ffp-contract=off a lane's result is bit for bit that of
// the scalar operations on it, so a kernel written with these types gives
// the same numbers on every machine, whatever vector width it runs with.
//
// Kernels that use them are compiled three times (plain x86-64, with AVX2 and
// with AVX-512) and the running machine picks its version on first call;
// elsewhere they are compiled once for the target.
#pragma once

// Vectors are passed by value only to and from the always-inlined helpers
// below and within the kernels, never across a call, so the note that their
// calling convention differs between instruction sets does not apply in the
// files that use them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lib::simd {

typedef double v8 __attribute__((vector_size(64)));
// The same type at the alignment of a double, for loads and stores anywhere.
typedef double v8_unaligned __attribute__((vector_size(64), aligned(8)));

inline constexpr int lanes = 8;

[[gnu::always_inline]] inline v8 load(const double* p) { return *reinterpret_cast<const v8_unaligned*>(p); }
// The vector by reference: GCC notes the calling convention of a 64-byte
// vector parameter even where the pragma above holds.
[[gnu::always_inline]] inline void store(double* p, const v8& x) { *reinterpret_cast<v8_unaligned*>(p) = x; }
// x in every lane (one broadcast, not eight inserts).
[[gnu::always_inline]] inline v8 splat(double x) {
  typedef long long index8 __attribute__((vector_size(64)));
  return __builtin_shuffle(v8{x}, index8{});
}

}  // namespace lib::simd

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KVX_SIMD_KERNEL __attribute__((target_clones("default", "arch=x86-64-v3", "arch=x86-64-v4")))
#else
#define KVX_SIMD_KERNEL
#endif
