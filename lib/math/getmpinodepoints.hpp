// Splitting an inclusive range of indices n1..n2 into np contiguous pieces of
// nearly equal length, one per process rank 0..np-1 in rank order, with the
// longer pieces at the end. The spectrum program splits each block of
// product states over its ranks with it (64-bit indices); the Cartesian
// program carries it too.
//
// With total = n2 - n1 + 1, base = total / np and rem = total % np, ranks
// 0..np-rem-1 get base indices and ranks np-rem..np-1 get base + 1; piece p
// runs from sn(p) to en(p) = sn(p) + cn(p) - 1, sn(0) = n1 and
// sn(p) = sn(p-1) + cn(p-1). An empty piece has en(p) = sn(p) - 1.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "math/array_ref.hpp"
#include "rt/stop.hpp"

namespace lib {

// sn, en and cn receive entry p of rank p at their lower bound + p (declare
// them with bounds 0..np-1, as the ranks are numbered); each must hold at
// least np entries. np < 1, a range that ends more than one before it
// starts, or one whose length does not fit the index type stop the program
// with a message (exit 1).
template <std::signed_integral I>
void getmpinodepoints(int np, std::type_identity_t<ArrayRef<I, 1>> sn,
                      std::type_identity_t<ArrayRef<I, 1>> en,
                      std::type_identity_t<ArrayRef<I, 1>> cn, I n1, I n2) {
  const auto range = [&] { return std::to_string(n1) + ".." + std::to_string(n2); };
  if (np < 1)
    rt::stop("getmpinodepoints: the number of ranks must be at least 1, not " + std::to_string(np),
             rt::exit_data_error);
  // total = n2 - n1 + 1 and the last index of an empty piece, n1 - 1, must
  // both be representable.
  I before_first = 0, span = 0, total = 0;
  if (__builtin_sub_overflow(n1, I{1}, &before_first) || __builtin_sub_overflow(n2, n1, &span) ||
      __builtin_add_overflow(span, I{1}, &total))
    rt::stop("getmpinodepoints: the range " + range() + " is too long for its index type",
             rt::exit_data_error);
  if (total < 0)
    rt::stop("getmpinodepoints: the range " + range() + " ends before it starts",
             rt::exit_data_error);
  require_size(sn, np);
  require_size(en, np);
  require_size(cn, np);

  const I ranks = static_cast<I>(np);
  const I base = total / ranks;
  const I rem = total % ranks;
  const rt::index_t s0 = sn.lbound(1), e0 = en.lbound(1), c0 = cn.lbound(1);
  // The empty pieces come first, so every piece but the last is followed by
  // an index of the range: no sum below passes n2.
  I first = n1;
  for (I p = 0; p < ranks; ++p) {
    const I count = p < ranks - rem ? base : base + 1;
    cn.unchecked(c0 + p) = count;
    sn.unchecked(s0 + p) = first;
    en.unchecked(e0 + p) = first + (count - 1);
    if (p + 1 < ranks) first += count;
  }
}

}  // namespace lib
