#include "rt/fixed_fields.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace rt {

namespace {

// 10^k for k = 0..308, each the double nearest to it.
const std::array<double, 309>& powers_of_ten() {
  static const std::array<double, 309> table = [] {
    std::array<double, 309> t{};
    for (int k = 0; k <= 308; ++k) {
      char text[8] = {'1', 'e'};
      const auto r = std::to_chars(text + 2, text + sizeof text - 1, k);
      *r.ptr = '\0';
      t[static_cast<std::size_t>(k)] = std::strtod(text, nullptr);
    }
    return t;
  }();
  return table;
}

// The n significant digits (n <= 10) of m > 0, finite, as an integer N in
// [10^(n-1), 10^n) and the decimal exponent x of the first digit, rounded as
// std::to_chars rounds the exact binary value (to nearest, ties to even).
// m times a power of ten is formed in double with at most two roundings, a
// relative error below 2^-51.9; the rounding is decided from it only when its
// fraction is farther than that from one half. Returns false when it cannot
// decide (a tie or nearly one, or an exponent out of the table's range).
bool quick_digits(double m, int n, std::uint64_t& digits, int& x) {
  const auto& p10 = powers_of_ten();
  // m = f 2^(e2 - 1), f in [1, 2); subnormal numbers take the slow path.
  const int e2 = static_cast<int>((std::bit_cast<std::uint64_t>(m) >> 52) & 0x7ff) - 1022;
  if (e2 == -1022) return false;
  // floor(log10(m)) is this or one more.
  int x0 = static_cast<int>(std::floor((e2 - 1) * 0.30102999566398120));
  const double lo = p10[static_cast<std::size_t>(n - 1)];
  const double hi = p10[static_cast<std::size_t>(n)];
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int s = n - 1 - x0;
    if (s > 308 || s < -308) return false;
    const double y = s >= 0 ? m * p10[static_cast<std::size_t>(s)] : m / p10[static_cast<std::size_t>(-s)];
    if (!(y < hi)) {
      ++x0;
      continue;
    }
    if (y < lo) {
      --x0;
      continue;
    }
    const double t = static_cast<double>(static_cast<std::int64_t>(y));  // y >= 1
    const double frac = y - t;
    const double margin = hi * 0x1p-50;
    if (std::fabs(frac - 0.5) <= margin) return false;
    std::uint64_t nd = static_cast<std::uint64_t>(t) + (frac > 0.5 ? 1 : 0);
    x = x0;
    if (static_cast<double>(nd) == hi) {
      nd = static_cast<std::uint64_t>(lo);
      ++x;
    }
    digits = nd;
    return true;
  }
  return false;
}

// n copies of c. Fields are short: stores of 8, 4, 2 and 1 bytes rather than
// a call of memset.
void fill(char* out, int n, char c) {
  const std::uint64_t eight = 0x0101010101010101ULL * static_cast<unsigned char>(c);
  for (; n >= 8; n -= 8, out += 8) std::memcpy(out, &eight, 8);
  if (n & 4) {
    std::memcpy(out, &eight, 4);
    out += 4;
  }
  if (n & 2) {
    std::memcpy(out, &eight, 2);
    out += 2;
  }
  if (n & 1) *out = c;
}

// The two digits of 0..99.
constexpr char two_digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of v right-aligned to end at end; returns the first.
char* digits_before(char* end, std::uint64_t v) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, two_digits + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, two_digits + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// text right-justified in a field of width w.
void right(char* out, int w, const char* text, int len) {
  if (len > w) return fill(out, w, '*');
  fill(out, w - len, ' ');
  for (int i = 0; i < len; ++i) out[w - len + i] = text[i];
}

}  // namespace

void put_blanks(char* out, int n) { fill(out, n, ' '); }

void put_int(char* out, std::int64_t v, int w) {
  const bool neg = v < 0;
  const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  int len = 1 + (neg ? 1 : 0);
  for (std::uint64_t r = mag; r >= 10; r /= 10) ++len;
  if (len > w) return fill(out, w, '*');
  fill(out, w - len, ' ');
  char* p = digits_before(out + w, mag);
  if (neg) *--p = '-';
}

void put_es(char* out, double x, int w, int d) {
  const bool neg = std::signbit(x);
  if (std::isnan(x)) return right(out, w, "NaN", w < 3 ? w + 1 : 3);
  if (std::isinf(x)) {
    if (neg) return w >= 9 ? right(out, w, "-Infinity", 9) : right(out, w, "-Inf", w < 4 ? w + 1 : 4);
    return w >= 8 ? right(out, w, "Infinity", 8) : right(out, w, "Inf", w < 3 ? w + 1 : 3);
  }
  // Sign, digit, point, d digits and four characters of exponent.
  const int len = (neg ? 1 : 0) + d + 6;
  if (len > w) return fill(out, w, '*');
  fill(out, w - len, ' ');
  char* p = out + (w - len);
  if (neg) *p++ = '-';
  // The digits go to p[0] and p[2..d+1], the point between them.
  const double m = std::fabs(x);
  const int n = d + 1;
  int ex = 0;
  std::uint64_t quick = 0;
  if (m == 0) {
    fill(p, n + 1, '0');
  } else if (n <= 10 && quick_digits(m, n, quick, ex)) {
    // Pairs of digits from the last, then the first digit before the point.
    int i = n;
    for (; i >= 3; i -= 2, quick /= 100) std::memcpy(p + i - 1, two_digits + 2 * (quick % 100), 2);
    if (i == 2) {
      p[2] = static_cast<char>('0' + quick % 10);
      quick /= 10;
    }
    p[0] = static_cast<char>('0' + quick);
  } else {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::scientific, d);
    int k = 0;
    const char* q = buf;
    for (; q < r.ptr && *q != 'e'; ++q) {
      if (*q == '.') continue;
      p[k == 0 ? 0 : k + 1] = *q;
      ++k;
    }
    std::from_chars(q + 1 + (q[1] == '+'), r.ptr, ex);
  }
  if (m != 0 && ex < -99) {  // written as zero
    fill(p, n + 1, '0');
    ex = 0;
  }
  p[1] = '.';
  p += n + 1;
  const int ax = ex < 0 ? -ex : ex;
  if (ax < 100) {
    p[0] = 'E';
    p[1] = ex < 0 ? '-' : '+';
  } else {
    p[0] = '+';
    p[1] = static_cast<char>('0' + ax / 100);
  }
  p[2] = static_cast<char>('0' + ax / 10 % 10);
  p[3] = static_cast<char>('0' + ax % 10);
}

}  // namespace rt
