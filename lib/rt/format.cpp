#include "rt/format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace rt {

// ---------------------------------------------------------------------------
// Parsing

namespace {

// Bounds that keep every field inside the fixed buffers below; no sensible
// format comes near them.
constexpr int max_count = 1'000'000;   // repeat counts, widths, positions
constexpr int max_digits = 500;        // d and m
constexpr int max_exponent_digits = 9; // e
constexpr int max_scale = 100;         // |k| of kP

int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

class FormatParser {
public:
  FormatParser(Format& f, std::string_view text) : f_(f), s_(text) {}

  void run() {
    // "(list)" is the usual form and "list" is accepted: the groups that
    // count as top level for reversion are those inside the outer parentheses.
    // "(a),(b)" starts with a parenthesis without being one group.
    bool whole = false;
    if (peek() == '(') {
      ++i_;
      parse_list(0, true);
      whole = peek() < 0;
    }
    if (!whole) {
      f_.nodes_.clear();
      f_.literals_.clear();
      last_top_group_ = 0;
      i_ = 0;
      parse_list(0, false);
    }
    f_.nodes_.push_back(node(Format::Op::end));
    f_.reversion_ = last_top_group_;
  }

private:
  using Op = Format::Op;
  using Edit = Format::Edit;
  using Node = Format::Node;

  [[noreturn]] void fail(const std::string& what) const {
    throw std::logic_error("invalid format \"" + std::string(s_) + "\": " + what + " (column " +
                           std::to_string(i_ + 1) + ")");
  }

  // Blanks are insignificant outside literals, even inside numbers, as in
  // gfortran's format reader: "(i3 4x)" is I34 followed by X.
  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  int peek() {
    skip_blanks();
    return i_ < s_.size() ? upper(static_cast<unsigned char>(s_[i_])) : -1;
  }
  bool accept(int c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }

  bool has_number() { return is_digit(peek()); }
  int number(const char* what) {
    if (!has_number()) fail(std::string("expected ") + what);
    long long v = 0;
    while (is_digit(peek())) {
      v = v * 10 + (s_[i_] - '0');
      if (v > max_count) fail(std::string(what) + " too large");
      ++i_;
    }
    return static_cast<int>(v);
  }

  static Node node(Op op) {
    Node n;
    n.op = op;
    return n;
  }
  int push(const Node& n) {
    f_.nodes_.push_back(n);
    return static_cast<int>(f_.nodes_.size()) - 1;
  }

  // Items separated by commas, which gfortran lets the writer leave out.
  void parse_list(int depth, bool in_group) {
    bool after_comma = false;
    bool empty = true;
    for (;;) {
      const int c = peek();
      if (c < 0) {
        if (in_group) fail("missing ')'");
        if (after_comma) fail("format ends after ','");
        return;
      }
      if (c == ')') {
        if (!in_group) fail("unbalanced ')'");
        if (after_comma) fail("')' after ','");
        ++i_;
        return;
      }
      if (c == ',') {
        if (empty || after_comma) fail("unexpected ','");
        ++i_;
        after_comma = true;
        continue;
      }
      parse_item(depth);
      after_comma = false;
      empty = false;
    }
  }

  void parse_group(int depth, int repeat) {
    if (depth + 1 > Format::max_depth) fail("groups nested too deeply");
    Node b = node(Op::group_begin);
    b.repeat = repeat;
    const int begin = push(b);
    if (depth == 0) last_top_group_ = begin;
    parse_list(depth + 1, true);
    Node e = node(Op::group_end);
    e.arg = begin;
    const int end = push(e);
    f_.nodes_[static_cast<std::size_t>(begin)].arg = end;
  }

  void parse_literal(char quote) {
    ++i_;
    const auto start = f_.literals_.size();
    for (;;) {
      if (i_ >= s_.size()) fail("unterminated character constant");
      const char c = s_[i_++];
      if (c == quote) {
        if (i_ < s_.size() && s_[i_] == quote) {
          f_.literals_.push_back(quote);
          ++i_;
          continue;
        }
        break;
      }
      f_.literals_.push_back(c);
    }
    add_literal(start);
  }

  void add_literal(std::size_t start) {
    Node n = node(Op::literal);
    n.arg = static_cast<std::int32_t>(start);
    n.len = static_cast<std::int32_t>(f_.literals_.size() - start);
    push(n);
  }

  void parse_item(int depth) {
    int c = peek();
    if (c == '\'' || c == '"') return parse_literal(static_cast<char>(c));
    if (c == '/') {
      ++i_;
      push(node(Op::slash));
      return;
    }
    if (c == ':') {
      ++i_;
      push(node(Op::colon));
      return;
    }
    if (c == '$' || c == '\\') {
      ++i_;
      push(node(Op::dollar));
      return;
    }
    if (c == '(') {
      ++i_;
      return parse_group(depth, 1);
    }
    if (c == '+' || c == '-') {
      ++i_;
      const int k = number("scale factor");
      if (!accept('P')) fail("expected P after a signed number");
      return add_scale(c == '-' ? -k : k);
    }
    if (is_digit(c)) {
      const int n = number("count");
      c = peek();
      if (c == 'P') {
        ++i_;
        return add_scale(n);
      }
      if (c == 'H') {
        ++i_;  // the next n characters, blanks included, are the text
        if (n < 1 || s_.size() - i_ < static_cast<std::size_t>(n)) fail("H needs that many characters");
        const auto start = f_.literals_.size();
        f_.literals_.append(s_.substr(i_, static_cast<std::size_t>(n)));
        i_ += static_cast<std::size_t>(n);
        return add_literal(start);
      }
      if (n < 1) fail("a count must be at least 1");
      if (c == 'X') {
        ++i_;
        Node x = node(Op::skip);
        x.arg = n;
        push(x);
        return;
      }
      if (c == '(') {
        ++i_;
        return parse_group(depth, n);
      }
      if (c == '/') {
        ++i_;
        Node s = node(Op::slash);
        s.repeat = n;
        push(s);
        return;
      }
      return parse_data(n);
    }
    if (c == 'X') {
      ++i_;
      Node x = node(Op::skip);
      x.arg = 1;
      push(x);
      return;
    }
    if (c == 'T') {
      ++i_;
      Op op = Op::tab;
      if (accept('L')) {
        op = Op::tab_left;
      } else if (accept('R')) {
        op = Op::skip;
      }
      Node t = node(op);
      t.arg = number("a position");
      if (t.arg < 1) fail("a position must be at least 1");
      push(t);
      return;
    }
    if (c == 'P') fail("P needs a scale factor in front");
    parse_data(1);
  }

  void add_scale(int k) {
    if (k > max_scale) fail("scale factor too large");
    Node n = node(Op::scale);
    n.arg = k;
    push(n);
  }

  int digits(const char* what) {
    const int v = number(what);
    if (v > max_digits) fail(std::string(what) + " too large");
    return v;
  }

  void parse_data(int repeat) {
    Node n = node(Op::data);
    n.repeat = repeat;
    const int c = peek();
    if (c < 0) fail("expected an edit descriptor");
    ++i_;
    switch (c) {
      case 'I':
        n.edit = Edit::I;
        n.w = number("a width");
        if (accept('.')) n.d = digits("minimum digits");
        break;
      case 'F':
        n.edit = Edit::F;
        n.w = number("a width");
        if (!accept('.')) fail("F needs .d");
        n.d = digits("digits");
        break;
      case 'E':
      case 'D':
      case 'G': {
        if (c == 'E' && accept('N')) {
          n.edit = Edit::EN;
        } else if (c == 'E' && accept('S')) {
          n.edit = Edit::ES;
        } else {
          n.edit = c == 'E' ? Edit::E : c == 'D' ? Edit::D : Edit::G;
        }
        n.w = number("a width");
        if (n.w == 0 && n.edit != Edit::G) fail("zero width is only supported for I, F and G");
        if (!accept('.')) {
          if (n.edit == Edit::G && n.w == 0) break;  // G0
          fail("expected .d");
        }
        n.d = digits("digits");
        if (n.edit != Edit::D && accept('E')) {
          n.e = number("exponent digits");
          if (n.e > max_exponent_digits) fail("exponent digits too large");
        }
        break;
      }
      case 'L':
        n.edit = Edit::L;
        n.w = has_number() ? number("a width") : 1;
        if (n.w < 1) fail("L needs a width of at least 1");
        break;
      case 'A':
        n.edit = Edit::A;
        if (has_number()) {
          n.w = number("a width");
          if (n.w < 1) fail("A needs a width of at least 1");
        }
        break;
      default:
        --i_;
        fail("unknown or unsupported edit descriptor");
    }
    push(n);
  }

  Format& f_;
  std::string_view s_;
  std::size_t i_ = 0;
  int last_top_group_ = 0;
};

Format::Format(std::string_view text, TinyValues tiny) : text_(text), tiny_(tiny) {
  FormatParser(*this, text_).run();
}

Format::Format(std::string_view text, WideValues wide) : Format(text) { wide_ = wide; }

Format Format::repeat(int n, std::string_view body) {
  if (n < 1) throw std::logic_error("rt::Format::repeat: the count must be at least 1");
  return Format(std::to_string(n) + "(" + std::string(body) + ")");
}

// ---------------------------------------------------------------------------
// Fields

namespace {

using Edit = Format::Edit;

// A field made of blanks, a body and blanks, or of asterisks.
struct Field {
  static constexpr std::size_t capacity = 2048;
  std::size_t lead = 0;
  std::size_t trail = 0;
  std::size_t width = 0;  // stars: the width to fill
  bool stars = false;
  std::size_t len = 0;
  char body[capacity];

  void add(char c) { body[len++] = c; }
  void add(std::string_view s) {
    if (s.empty()) return;  // an empty view may have no data pointer at all
    std::memcpy(body + len, s.data(), s.size());
    len += s.size();
  }
  void add(char c, std::size_t n) {
    std::memset(body + len, c, n);
    len += n;
  }
  void fill_stars(std::size_t w) {
    stars = true;
    width = w;
  }
  // The body right-aligned in w columns (w == 0: the body as it is).
  void align(std::size_t w) {
    if (w == 0) return;
    if (len > w) fill_stars(w); else lead = w - len;
  }
};

// The record being written at the end of an output string. Positions are
// columns from 0; text between the end of the record and the position is
// only made (as blanks) when something is written beyond it, which is why
// a trailing nX writes nothing.
class Record {
public:
  explicit Record(std::string& out) : out_(out), start_(out.size()) {}

  char* reserve(std::size_t n) {
    const std::size_t len = out_.size() - start_;
    const std::size_t end = pos_ + n;
    if (end > len) out_.resize(start_ + end, ' ');
    char* p = out_.data() + start_ + pos_;
    pos_ = end;
    return p;
  }
  void put(std::string_view s) {
    // At or beyond the end of the record (the common case) the blanks up to
    // the position and the text are appended as they are, without blanks
    // laid down first under the text.
    const std::size_t len = out_.size() - start_;
    if (pos_ >= len && pos_ - len <= sizeof blanks) {
      out_.append(blanks, pos_ - len);
      out_.append(s);
      pos_ += s.size();
      return;
    }
    char* p = reserve(s.size());
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
  }
  void put(const Field& f) {
    if (f.stars) {
      std::memset(reserve(f.width), '*', f.width);
      return;
    }
    char* p = reserve(f.lead + f.len + f.trail);
    std::memset(p, ' ', f.lead);
    std::memcpy(p + f.lead, f.body, f.len);
    std::memset(p + f.lead + f.len, ' ', f.trail);
  }
  // Whether the next field follows a non-blank character of the record (a
  // position beyond what is written stands after blanks).
  bool after_non_blank() const {
    const std::size_t len = out_.size() - start_;
    return pos_ > 0 && pos_ <= len && out_[start_ + pos_ - 1] != ' ';
  }
  void move_right(std::size_t n) { pos_ += n; }
  void move_left(std::size_t n) { pos_ = n > pos_ ? 0 : pos_ - n; }
  void move_to(std::size_t col) { pos_ = col; }
  void end() {
    out_.push_back('\n');
    start_ = out_.size();
    pos_ = 0;
  }

private:
  static constexpr char blanks[64] = {
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::string& out_;
  std::size_t start_;
  std::size_t pos_ = 0;
};

// --- integers, logicals, text ---

void integer_field(Field& f, std::int64_t v, int w, int m) {
  const bool neg = v < 0;
  const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char digits[24];
  std::size_t nd = 0;
  if (!(mag == 0 && m == 0)) nd = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, mag).ptr - digits);
  const std::size_t ndigits = std::max<std::size_t>(nd, m > 0 ? static_cast<std::size_t>(m) : 0);
  if (neg) f.add('-');
  f.add('0', ndigits - nd);
  f.add(std::string_view(digits, nd));
  // I0.0 of zero is one blank.
  if (w == 0 && f.len == 0) f.lead = 1;
  f.align(static_cast<std::size_t>(w));
}

void logical_field(Field& f, bool v, int w) {
  f.add(v ? 'T' : 'F');
  f.align(static_cast<std::size_t>(w));
}

// Aw shows the leftmost w characters of a longer text.
void text_field(Record& rec, std::string_view s, int w) {
  if (w < 0 || s.size() == static_cast<std::size_t>(w)) return rec.put(s);
  const auto uw = static_cast<std::size_t>(w);
  if (s.size() > uw) return rec.put(s.substr(0, uw));
  char* p = rec.reserve(uw);
  std::memset(p, ' ', uw - s.size());
  std::memcpy(p + (uw - s.size()), s.data(), s.size());
}

// --- reals ---
//
// Digits come from std::to_chars with a precision, which rounds the exact
// binary value to nearest with ties to even, as glibc's printf does for
// gfortran; the layout around them follows gfortran's rules.

struct RealEdit {
  Edit edit;
  int w, d, e;
  int scale = 0;
  int comp_d = 0;   // one digit less in G's E form (list-directed, 1PG0)
  bool g0 = false;  // G0: no padding and no blanks
  std::size_t zero_limit = 0;  // see number_field
  bool tiny_as_zero = false;   // see Format::TinyValues
};

// True when a value whose rounded decimal exponent is x is written as zero:
// the field has no exponent width and the exponent is below -99.
bool written_as_zero(const RealEdit& s, int e, int x) { return s.tiny_as_zero && e < 0 && x < -99; }

void infnan_field(Field& f, bool nan, bool neg, int w) {
  const auto uw = static_cast<std::size_t>(w);
  if (nan) {
    if (w != 0 && w < 3) return f.fill_stars(uw);
    f.add("NaN");
  } else if (neg) {
    if (w != 0 && w < 4) return f.fill_stars(uw);
    f.add(w >= 9 ? "-Infinity" : "-Inf");
  } else {
    if (w != 0 && w < 3) return f.fill_stars(uw);
    f.add(w >= 8 ? "Infinity" : "Inf");
  }
  f.align(uw);
}

// The powers of ten that a double holds exactly.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The powers of ten below 2^64 as integers, 10^0 to 10^16.
constexpr std::uint64_t integer_powers_of_ten[] = {1ull,
                                                   10ull,
                                                   100ull,
                                                   1000ull,
                                                   10000ull,
                                                   100000ull,
                                                   1000000ull,
                                                   10000000ull,
                                                   100000000ull,
                                                   1000000000ull,
                                                   10000000000ull,
                                                   100000000000ull,
                                                   1000000000000ull,
                                                   10000000000000ull,
                                                   100000000000000ull,
                                                   1000000000000000ull,
                                                   10000000000000000ull};

// The fast way to the digits: m (finite, not negative) times 10^p rounded to
// the nearest integer, where one rounded multiplication (or division) by an
// exact power of ten decides it. The product y is within y 2^-53 of the
// exact one, so when y is below 2^52 and its fraction stands clear of one
// half by more than that, both round to the same integer, which is then the
// digits to_chars gives. Otherwise (a value near a tie, a large one, or an
// exponent beyond the exact powers) there is no answer here and the exact
// conversion decides.
double scaled(double m, int p) { return p >= 0 ? m * exact_powers_of_ten[p] : m / exact_powers_of_ten[-p]; }

bool rounded(double y, std::uint64_t& r) {
  if (!(y < 0x1p52)) return false;
  const std::uint64_t whole = static_cast<std::uint64_t>(y);
  const double fraction = y - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) <= y * 0x1p-51) return false;
  r = whole + (fraction > 0.5 ? 1 : 0);
  return true;
}

bool rounded_scaled(double m, int p, std::uint64_t& r) {
  if (p > 22 || p < -22) return false;
  return rounded(scaled(m, p), r);
}

// "00" to "99".
constexpr auto digit_pairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// The n decimal digits of v (below 10^n), zeros in front, two at a time.
void fixed_digits(std::uint64_t v, int n, char* out) {
  int i = n;
  while (i >= 2) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    i -= 2;
    out[i] = digit_pairs[pair];
    out[i + 1] = digit_pairs[pair + 1];
  }
  if (i == 1) out[0] = static_cast<char>('0' + v % 10);
}

// significant() for up to 15 digits by rounded(): the exponent x of the
// first digit estimated from the binary exponent (a normal m lies in
// [2^(b-1023), 2^(b-1022)) for its biased exponent b) and corrected until
// m 10^(n-1-x) lies in [10^(n-1), 10^n). A product that rounds up to 10^n
// carries into the next decade. False when there is no fast answer.
bool fast_significant(double m, int n, char* out, int& x) {
  if (n > 15 || !(m > 0)) return false;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &m, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0 || biased == 0x7ff) return false;
  // floor((b - 1023) log10 2), by the integer approximation that holds over
  // the range of a double's exponents; the loop below corrects it anyway.
  const int e2 = biased - 1023;
  x = e2 >= 0 ? (e2 * 78913) >> 18 : -((-e2 * 78913 + (1 << 18) - 1) >> 18);
  const double low = exact_powers_of_ten[n - 1], high = exact_powers_of_ten[n];
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int p = n - 1 - x;
    if (p > 22 || p < -22) return false;
    const double y = scaled(m, p);
    if (y < low) {
      --x;
      continue;
    }
    if (y >= high) {
      ++x;
      continue;
    }
    std::uint64_t r = 0;
    if (!rounded(y, r)) return false;
    if (r == static_cast<std::uint64_t>(high)) {
      out[0] = '1';
      std::memset(out + 1, '0', static_cast<std::size_t>(n - 1));
      ++x;
      return true;
    }
    fixed_digits(r, n, out);
    return true;
  }
  return false;
}

// Digits of m rounded to n significant digits (n >= 1) and the decimal
// exponent of the first one: m ~ d0.d1d2... * 10^x.
int significant(double m, int n, char* out) {
  int fast_x = 0;
  if (fast_significant(m, n, out, fast_x)) return fast_x;
  char buf[Field::capacity];
  const auto r = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::scientific, n - 1);
  int k = 0;
  const char* p = buf;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p != '.') out[k++] = *p;
  int x = 0;
  std::from_chars(p + 1 + (p[1] == '+'), r.ptr, x);
  return x;
}

// The exponent of an E-type field into out: E+dd, or +ddd without the letter
// when no width is given and three digits are needed; the letter and exactly
// e digits for Ee; as few digits as needed for e == 0; nothing in G0 for an
// exponent of zero. Returns the length, or -1 when the exponent does not fit.
int exponent_text(char* out, int x, int e, char letter, bool g0) {
  if (g0 && x == 0) return 0;
  const unsigned ax = static_cast<unsigned>(x < 0 ? -x : x);
  const int nd = ax >= 100 ? 3 : ax >= 10 ? 2 : 1;
  int n = 0;
  int width;
  if (e < 0) {
    if (ax > 999) return -1;
    width = ax > 99 ? 3 : 2;
    if (width == 2) out[n++] = letter;
  } else {
    if (nd > e && e > 0) return -1;
    out[n++] = letter;
    width = e == 0 ? nd : e;
  }
  out[n++] = x < 0 ? '-' : '+';
  for (int i = width - 1, v = static_cast<int>(ax); i >= 0; --i, v /= 10) out[n + i] = static_cast<char>('0' + v % 10);
  return n + width;
}

// Places sign, integer digits, point, fraction digits and exponent text in
// a field of width w. A zero integer part has an optional "0" that is written
// when there is room for it. A field of width 0 is as narrow as the number;
// it has the "0" when it would otherwise be a bare point, and in G0 when the
// field with it is no wider than gfortran's default width for the kind
// (zero_limit; 0 for F0).
void number_field(Field& f, bool neg, std::string_view int_digits, std::string_view frac,
                  std::string_view expo, int w, std::size_t zero_limit) {
  const std::size_t base = (neg ? 1 : 0) + int_digits.size() + 1 + frac.size() + expo.size();
  bool zero = false;
  const auto uw = static_cast<std::size_t>(w);
  if (int_digits.empty()) {
    if (w == 0) {
      zero = frac.empty() || base + 1 <= zero_limit;
    } else if (base + 1 <= uw) {
      zero = true;
    } else if (frac.empty() || base > uw) {
      return f.fill_stars(uw);
    }
  } else if (w != 0 && base > uw) {
    return f.fill_stars(uw);
  }
  if (neg) f.add('-');
  if (zero) f.add('0');
  f.add(int_digits);
  f.add('.');
  f.add(frac);
  f.add(expo);
  f.align(uw);
}

// Strips leading zeros of an integer part ("007" -> "7", "000" -> "").
std::string_view strip_zeros(std::string_view s) {
  std::size_t k = 0;
  while (k < s.size() && s[k] == '0') ++k;
  return s.substr(k);
}

// Fw.d with scale factor k: m * 10^k rounded to d decimals.
void fixed_field(Field& f, bool neg, double m, int w, int d, int k, std::size_t zero_limit) {
  // R: the rounded value in units of 10^-d (of the scaled value).
  char r[Field::capacity];
  std::size_t nr = 0;
  const int p = d + k;
  std::uint64_t scaled = 0;
  if (p >= 0 && rounded_scaled(m, p, scaled)) {
    nr = static_cast<std::size_t>(std::to_chars(r, r + sizeof r, scaled).ptr - r);
  } else if (p >= 0) {
    char buf[Field::capacity];
    const auto res = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::fixed, p);
    for (const char* q = buf; q < res.ptr; ++q)
      if (*q != '.') r[nr++] = *q;
  } else {
    // Rounding to a place left of the units digit (a negative scale
    // factor): to_chars cannot, so round the exact digits here, ties to
    // even as everywhere else. Below 1 the result is 0; from 1 up a double
    // has at most 52 decimals, so 60 give its exact expansion.
    const auto q = static_cast<std::size_t>(-p);
    if (m < 1) {
      r[nr++] = '0';
    } else {
      char buf[Field::capacity];
      const auto res = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::fixed, 60);
      const std::string_view all(buf, static_cast<std::size_t>(res.ptr - buf));
      const std::string_view ip = all.substr(0, all.find('.'));
      const std::string_view rest = all.substr(ip.size() + 1);
      if (ip.size() < q) {
        r[nr++] = '0';
      } else {
        const std::size_t keep = ip.size() - q;
        std::memcpy(r, ip.data(), keep);
        nr = keep;
        const std::string_view dropped = ip.substr(keep);
        const bool beyond = dropped.find_first_not_of('0', 1) != std::string_view::npos ||
                            rest.find_first_not_of('0') != std::string_view::npos;
        const bool odd = keep > 0 && (r[keep - 1] - '0') % 2 == 1;
        const bool up = dropped[0] > '5' || (dropped[0] == '5' && (beyond || odd));
        if (nr == 0) r[nr++] = '0';
        if (up) {
          std::size_t i = nr;
          while (i > 0 && r[i - 1] == '9') r[--i] = '0';
          if (i == 0) {
            std::memmove(r + 1, r, nr++);
            r[0] = '1';
          } else {
            ++r[i - 1];
          }
        }
      }
    }
  }
  const auto ud = static_cast<std::size_t>(d);
  if (nr < ud) {  // e.g. "5" in units of 10^-3 is .005
    std::memmove(r + (ud - nr), r, nr);
    std::memset(r, '0', ud - nr);
    nr = ud;
  }
  const std::string_view all(r, nr);
  number_field(f, neg, strip_zeros(all.substr(0, nr - ud)), all.substr(nr - ud), {}, w, zero_limit);
}

// Ew.d[Ee] and Dw.d with scale factor k; ES and EN have their own.
void exponent_field(Field& f, bool neg, double m, const RealEdit& s, int d, int e, char letter) {
  const int k = s.scale;
  int n;  // significant digits
  if (k <= 0 && -d < k) {
    n = d + k;
  } else if (k > 0 && k < d + 2) {
    n = d + 1;
  } else {
    runtime_error("Scale factor out of range for E or D editing");
  }
  char dg[Field::capacity];
  int x = 0;
  if (m != 0) {
    x = significant(m, n, dg) + 1 - k;
    if (written_as_zero(s, e, x)) m = 0;
  }
  if (m == 0) {
    std::memset(dg, '0', static_cast<std::size_t>(n));
    x = 0;
  }
  const std::string_view digits(dg, static_cast<std::size_t>(n));
  char ex[16];
  const int ne = exponent_text(ex, x, e, letter, s.g0);
  if (ne < 0) return f.fill_stars(static_cast<std::size_t>(s.w));
  const std::string_view exps(ex, static_cast<std::size_t>(ne));
  if (k <= 0) {
    char frac[Field::capacity];
    const auto z = static_cast<std::size_t>(-k);
    std::memset(frac, '0', z);
    std::memcpy(frac + z, digits.data(), digits.size());
    number_field(f, neg, {}, std::string_view(frac, z + digits.size()), exps, s.w, s.zero_limit);
  } else {
    const auto uk = static_cast<std::size_t>(k);
    number_field(f, neg, digits.substr(0, uk), digits.substr(uk), exps, s.w, s.zero_limit);
  }
}

void scientific_field(Field& f, bool neg, double m, const RealEdit& s) {
  const int n = s.d + 1;
  char dg[Field::capacity];
  int x = 0;
  if (m != 0) {
    x = significant(m, n, dg);
    if (written_as_zero(s, s.e, x)) m = 0;
  }
  if (m == 0) {
    std::memset(dg, '0', static_cast<std::size_t>(n));
    x = 0;
  }
  const std::string_view digits(dg, static_cast<std::size_t>(n));
  char ex[16];
  const int ne = exponent_text(ex, x, s.e, 'E', false);
  if (ne < 0) return f.fill_stars(static_cast<std::size_t>(s.w));
  number_field(f, neg, digits.substr(0, 1), digits.substr(1), std::string_view(ex, static_cast<std::size_t>(ne)), s.w,
               0);
}

// EN: one to three digits before the point and an exponent that is a
// multiple of 3. The count of leading digits comes from the unrounded value;
// a rounding that carries into the next power of 1000 starts again at one.
void engineering_field(Field& f, bool neg, double m, const RealEdit& s) {
  char dg[Field::capacity];
  std::size_t nb = 1;
  std::size_t n;
  int x0 = 0;
  if (m == 0) {
    n = static_cast<std::size_t>(s.d) + 1;
    std::memset(dg, '0', n);
  } else {
    char probe[24];
    x0 = significant(m, 17, probe);  // 17 digits never carry into a new decade
    nb = static_cast<std::size_t>(((x0 % 3) + 3) % 3) + 1;
    n = static_cast<std::size_t>(s.d) + nb;
    const int x = significant(m, static_cast<int>(n), dg);
    if (x > x0) {
      x0 = x;
      if (nb == 3) {
        nb = 1;
        n -= 2;
      } else {
        dg[n++] = '0';
        ++nb;
      }
    }
    x0 -= static_cast<int>(nb) - 1;
    if (written_as_zero(s, s.e, x0)) {
      nb = 1;
      n = static_cast<std::size_t>(s.d) + 1;
      std::memset(dg, '0', n);
      x0 = 0;
    }
  }
  const std::string_view digits(dg, n);
  char ex[16];
  const int ne = exponent_text(ex, x0, s.e, 'E', false);
  if (ne < 0) return f.fill_stars(static_cast<std::size_t>(s.w));
  number_field(f, neg, digits.substr(0, nb), digits.substr(nb), std::string_view(ex, static_cast<std::size_t>(ne)), s.w,
               0);
}

// 10^d by repeated multiplication in the item's own precision, as gfortran
// computes it.
template <class T>
T power_of_ten(int d) {
  T r = 1;
  for (int i = 0; i < (d >= 0 ? d : -d); ++i) r *= 10;
  return d >= 0 ? r : T(1) / r;
}

// G chooses between F and E form with gfortran's arithmetic, carried out in
// the precision of the item (float for REAL(4)): the boundaries 0.1 and
// 10^d are moved by half a unit in the d-th digit and compared with the
// value, and the decade of an F-form value is found by bisection. Values
// that land exactly on a moved boundary go up a decade, which is why G16.6
// writes 99999.95 as "100000." rather than "99999.9". Returns -1 for E form,
// or the number of decimals of the F form.
template <class T>
int g_decimals(T m, int d) {
  if (d == 0) return -1;
  const T r = T(0.5);
  const T exp_d = power_of_ten<T>(d);
  const T r_sc = T(1) - r / exp_d;
  volatile T temp = static_cast<T>(0.1 * static_cast<double>(r_sc));
  if (m > 0 && (m < temp || r >= exp_d - m)) return -1;
  if (m == 0) return d - 1;
  int low = 0, high = d + 1, mid = 0, lbound = 0, ubound = d + 1;
  while (low <= high) {
    mid = (low + high) / 2;
    temp = power_of_ten<T>(mid - 1) * r_sc;
    if (m < temp) {
      ubound = mid;
      if (ubound == lbound + 1) break;
      high = mid - 1;
    } else if (m > temp) {
      lbound = mid;
      if (ubound == lbound + 1) {
        ++mid;
        break;
      }
      low = mid + 1;
    } else {
      ++mid;
      break;
    }
  }
  return d + 1 - mid;
}

void general_field(Field& f, bool neg, double m, float m32, bool single, const RealEdit& s) {
  int d = s.d;
  int e = s.e;
  int w = s.w;
  int comp_d = s.comp_d;
  std::size_t zero_limit = 0;
  if (s.g0) {
    zero_limit = single ? 16 : 25;
    if (d <= 0) {
      d = single ? 9 : 17;
      if (s.scale > 0) comp_d = 1;
    }
    if (e < 0) e = 0;
    w = 0;
  }
  const int decimals = single ? g_decimals<float>(m32, d) : g_decimals<double>(m, d);
  if (decimals < 0) {
    RealEdit es = s;
    es.w = w;
    es.zero_limit = zero_limit;
    exponent_field(f, neg, m, es, d - comp_d, e, 'E');
    return;
  }
  std::size_t pad = s.e <= 0 ? 4 : static_cast<std::size_t>(s.e) + 2;
  if (s.g0) {
    pad = 0;
  } else if (pad >= static_cast<std::size_t>(w)) {
    pad = static_cast<std::size_t>(w) - 1;
  }
  fixed_field(f, neg, m, w - static_cast<int>(pad), decimals, 0, zero_limit);
  if (f.stars) {
    f.width = static_cast<std::size_t>(w);
  } else {
    f.trail = pad;
  }
}

void real_field(Field& f, double x, float x32, bool single, const RealEdit& s) {
  const bool neg = std::signbit(x);
  if (std::isnan(x) || std::isinf(x)) return infnan_field(f, std::isnan(x), neg, s.g0 ? 0 : s.w);
  const double m = std::fabs(x);
  switch (s.edit) {
    case Edit::F:
      return fixed_field(f, neg, m, s.w, s.d, s.scale, 0);
    case Edit::E:
      return exponent_field(f, neg, m, s, s.d, s.e, 'E');
    case Edit::D:
      return exponent_field(f, neg, m, s, s.d, s.e, 'D');
    case Edit::ES:
      return scientific_field(f, neg, m, s);
    case Edit::EN:
      return engineering_field(f, neg, m, s);
    case Edit::G:
      return general_field(f, neg, m, std::fabs(x32), single, s);
    default:
      return;
  }
}

// The plain cases of the F and ES fields, the bulk of every result file,
// written straight into text: Fw.d without a scale factor and ESw.d with its
// two-digit exponent, of a finite double whose digits rounded_scaled finds
// (fast_significant for ES). Each gives the characters fixed_field or
// scientific_field with number_field gives, asterisks aside: when the value
// does not fit its field, or the digits need the exact conversion, it
// returns 0 and the general path writes the field. Otherwise returns w, the
// field in out[0..w).
std::size_t plain_fixed(double x, int w, int d, char* out) {
  if (w <= 0 || w > 64 || d < 0 || d > 22 || !std::isfinite(x)) return 0;
  const bool neg = std::signbit(x);
  std::uint64_t r = 0;
  if (!rounded_scaled(std::fabs(x), d, r)) return 0;
  // R (below 2^52, so below 10^16) in units of 10^-d: its integer part
  // (R over 10^d) and its last d digits, the decimals.
  const std::size_t ud = static_cast<std::size_t>(d);
  const std::uint64_t whole = ud < 16 ? r / integer_powers_of_ten[ud] : 0;
  const std::uint64_t decimals = ud < 16 ? r - whole * integer_powers_of_ten[ud] : r;
  // The integer part's digits (none below 1, whose optional 0 is written
  // where there is room for it).
  std::size_t int_len = 0;
  while (int_len < 16 && whole >= integer_powers_of_ten[int_len]) ++int_len;
  const std::size_t base = (neg ? 1 : 0) + int_len + 1 + ud;
  const auto uw = static_cast<std::size_t>(w);
  bool zero = false;
  if (int_len == 0) {
    if (base + 1 <= uw) {
      zero = true;
    } else if (ud == 0 || base > uw) {
      return 0;
    }
  } else if (base > uw) {
    return 0;
  }
  const std::size_t len = base + (zero ? 1 : 0);
  char* p = out;
  std::memset(p, ' ', uw - len);
  p += uw - len;
  if (neg) *p++ = '-';
  if (zero) *p++ = '0';
  fixed_digits(whole, static_cast<int>(int_len), p);
  p += int_len;
  *p++ = '.';
  fixed_digits(decimals, d, p);
  return uw;
}

std::size_t plain_scientific(double x, int w, int d, char* out) {
  if (w <= 0 || w > 64 || d < 0 || d > 14 || !std::isfinite(x)) return 0;
  const bool neg = std::signbit(x);
  const double m = std::fabs(x);
  const int n = d + 1;
  char dg[16];
  int e10 = 0;
  if (m == 0) {
    std::memset(dg, '0', static_cast<std::size_t>(n));
  } else if (!fast_significant(m, n, dg, e10)) {
    return 0;
  }
  if (e10 > 99 || e10 < -99) return 0;
  const std::size_t len = (neg ? 1 : 0) + 1 + 1 + static_cast<std::size_t>(d) + 4;
  const auto uw = static_cast<std::size_t>(w);
  if (len > uw) return 0;
  char* p = out;
  std::memset(p, ' ', uw - len);
  p += uw - len;
  if (neg) *p++ = '-';
  *p++ = dg[0];
  *p++ = '.';
  std::memcpy(p, dg + 1, static_cast<std::size_t>(d));
  p += d;
  *p++ = 'E';
  *p++ = e10 < 0 ? '-' : '+';
  const int ax = e10 < 0 ? -e10 : e10;
  *p++ = static_cast<char>('0' + ax / 10);
  *p++ = static_cast<char>('0' + ax % 10);
  return uw;
}

// Fw.d of m (its sign neg) in a form that reads back as its own word: the
// field as F writes it when it has no asterisks and, where need_blank, a
// blank before its first character; else Fw.(d-1) .. Fw.0; else ES(w-1).k,
// k from w-7 down to 0, after a blank, as long as its exponent keeps its
// letter. False, with f as Fw.d writes it, when none does.
bool readable_fixed_field(Field& f, bool neg, double m, int w, int d, bool need_blank) {
  const auto reads_back = [need_blank](const Field& g) { return !g.stars && (!need_blank || g.lead > 0); };
  fixed_field(f, neg, m, w, d, 0, 0);
  if (reads_back(f)) return true;
  Field g;
  for (int k = d - 1; k >= 0; --k) {
    g = Field();
    fixed_field(g, neg, m, w, k, 0, 0);
    if (reads_back(g)) {
      f = g;
      return true;
    }
  }
  for (int k = w - 7; k >= 0; --k) {
    g = Field();
    scientific_field(g, neg, m, RealEdit{Edit::ES, w - 1, k, -1, 0, 0, false, 0, true});
    if (g.stars || std::string_view(g.body, g.len).find('E') == std::string_view::npos) continue;
    ++g.lead;
    f = g;
    return true;
  }
  return false;
}

}  // namespace

std::string readable_fixed_text(double v, int w, int d) {
  if (!std::isfinite(v) || w <= 0 || d < 0) return {};
  Field f;
  if (!readable_fixed_field(f, std::signbit(v), std::fabs(v), w, d, true)) return {};
  std::string out;
  Record rec(out);
  rec.put(f);
  return out;
}

namespace {

// ---------------------------------------------------------------------------
// The engine

// Walks the scalars of an item list in order, skipping empty arrays.
class Cursor {
public:
  explicit Cursor(std::span<const Item> items) : items_(items) {}
  bool more() {
    while (item_ < items_.size() && elem_ >= items_[item_].size()) {
      ++item_;
      elem_ = 0;
    }
    return item_ < items_.size();
  }
  // The current scalar; call after more() returned true.
  const Item& item() const { return items_[item_]; }
  std::size_t element() const { return elem_; }
  std::size_t ordinal() const { return ordinal_ + 1; }
  void advance() {
    ++elem_;
    ++ordinal_;
  }

private:
  std::span<const Item> items_;
  std::size_t item_ = 0;
  std::size_t elem_ = 0;
  std::size_t ordinal_ = 0;
};

const char* type_name(Item::Type t) {
  switch (t) {
    case Item::Type::int32:
    case Item::Type::int64:
      return "INTEGER";
    case Item::Type::real32:
    case Item::Type::real64:
      return "REAL";
    case Item::Type::logical:
      return "LOGICAL";
    case Item::Type::text:
      return "CHARACTER";
  }
  return "?";
}

[[noreturn]] void wrong_type(const char* expected, const Cursor& c) {
  runtime_error(std::string("Expected ") + expected + " for item " + std::to_string(c.ordinal()) +
                " in formatted transfer, got " + type_name(c.item().type()));
}

bool is_integer(Item::Type t) { return t == Item::Type::int32 || t == Item::Type::int64; }
bool is_real(Item::Type t) { return t == Item::Type::real32 || t == Item::Type::real64; }

void edit_item(Record& rec, const Format::Node& n, Cursor& cur, int scale, bool tiny_as_zero, bool readable) {
  const Item& it = cur.item();
  const std::size_t k = cur.element();
  const Item::Type t = it.type();
  // The plain F and ES fields of a double go straight into the record.
  if (t == Item::Type::real64 && scale == 0 && (n.edit == Edit::F || (n.edit == Edit::ES && n.e < 0))) {
    char text[64];
    const double x = it.real(k);
    const std::size_t len = n.edit == Edit::F ? plain_fixed(x, n.w, n.d, text) : plain_scientific(x, n.w, n.d, text);
    // A readable format's F field that would join the text before it takes
    // the general path, which gives it its narrower form.
    if (len > 0 && !(readable && n.edit == Edit::F && text[0] != ' ' && rec.after_non_blank())) {
      rec.put(std::string_view(text, len));
      cur.advance();
      return;
    }
  }
  Field f;
  switch (n.edit) {
    case Edit::I:
      if (!is_integer(t)) wrong_type("INTEGER", cur);
      integer_field(f, it.integer(k), n.w, n.d);
      break;
    case Edit::L:
      if (t != Item::Type::logical) wrong_type("LOGICAL", cur);
      logical_field(f, it.logical(k), n.w);
      break;
    case Edit::A:
      if (t != Item::Type::text) wrong_type("CHARACTER", cur);
      text_field(rec, it.text(k), n.w);
      cur.advance();
      return;
    case Edit::G:
      // G on anything but a real is I, L or A of the same width.
      if (is_integer(t)) {
        integer_field(f, it.integer(k), n.w, -1);
        break;
      }
      if (t == Item::Type::logical) {
        logical_field(f, it.logical(k), n.w == 0 ? 1 : n.w);
        break;
      }
      if (t == Item::Type::text) {
        text_field(rec, it.text(k), n.w == 0 ? -1 : n.w);
        cur.advance();
        return;
      }
      [[fallthrough]];
    default: {
      if (!is_real(t)) wrong_type("REAL", cur);
      const RealEdit s{n.edit, n.w, n.d, n.e, scale, 0, n.edit == Edit::G && n.w == 0, 0,
                       tiny_as_zero};
      const bool single = t == Item::Type::real32;
      const float x32 = single ? it.real32(k) : 0.0f;
      const double x = single ? static_cast<double>(x32) : it.real(k);
      real_field(f, x, x32, single, s);
      // A readable format's F field that would not read back as its own
      // word takes its narrower form.
      if (readable && n.edit == Edit::F && scale == 0 && n.w > 0 && std::isfinite(x)) {
        const bool need_blank = rec.after_non_blank();
        if (f.stars || (need_blank && f.lead == 0))
          readable_fixed_field(f, std::signbit(x), std::fabs(x), n.w, n.d, need_blank);
      }
      break;
    }
  }
  rec.put(f);
  cur.advance();
}

}  // namespace

bool format_items(std::string& out, const Format& fmt, std::span<const Item> items) {
  using Op = Format::Op;
  Record rec(out);
  Cursor cur(items);
  struct Frame {
    int begin;
    int left;
  };
  Frame stack[Format::max_depth];
  int depth = 0;
  int scale = 0;
  bool dollar = false;    // $ seen: no record of this statement ends
  bool consumed = false;  // an item was written since the last reversion
  const bool tiny_zero = fmt.tiny_values() == Format::TinyValues::zero;
  const bool readable = fmt.wide_values() == Format::WideValues::readable;
  const auto& nodes = fmt.nodes();
  std::size_t pc = 0;
  for (;;) {
    const Format::Node& n = nodes[pc];
    switch (n.op) {
      case Op::group_begin:
        stack[depth++] = {static_cast<int>(pc), n.repeat};
        ++pc;
        break;
      case Op::group_end:
        if (--stack[depth - 1].left > 0) {
          pc = static_cast<std::size_t>(stack[depth - 1].begin) + 1;
        } else {
          --depth;
          ++pc;
        }
        break;
      case Op::end:
        if (!cur.more()) goto done;
        if (!consumed) runtime_error("Insufficient data descriptors in format after reversion");
        // Reversion: a new record, and format control goes back to the last
        // top-level group with its repeat count, or to the start.
        consumed = false;
        if (!dollar) rec.end();
        pc = static_cast<std::size_t>(fmt.reversion_point());
        depth = 0;
        break;
      case Op::data:
        for (int r = 0; r < n.repeat; ++r) {
          if (!cur.more()) goto done;
          edit_item(rec, n, cur, scale, tiny_zero, readable);
          consumed = true;
        }
        ++pc;
        break;
      case Op::colon:
        if (!cur.more()) goto done;
        ++pc;
        break;
      case Op::literal:
        rec.put(fmt.literal(n));
        ++pc;
        break;
      case Op::skip:
        rec.move_right(static_cast<std::size_t>(n.arg));
        ++pc;
        break;
      case Op::tab:
        rec.move_to(static_cast<std::size_t>(n.arg) - 1);
        ++pc;
        break;
      case Op::tab_left:
        rec.move_left(static_cast<std::size_t>(n.arg));
        ++pc;
        break;
      case Op::slash:
        if (!dollar)
          for (int r = 0; r < n.repeat; ++r) rec.end();
        ++pc;
        break;
      case Op::dollar:
        dollar = true;
        ++pc;
        break;
      case Op::scale:
        scale = n.arg;
        ++pc;
        break;
    }
  }
done:
  if (!dollar) rec.end();
  return dollar;
}

std::string format_items_to_string(const Format& fmt, std::span<const Item> items) {
  std::string out;
  if (!format_items(out, fmt, items)) out.pop_back();
  return out;
}

void write_items(int unit, const Format& fmt, std::span<const Item> items) {
  // One buffer per thread, reused, so that writing a file allocates nothing
  // per record once the buffer has grown.
  thread_local std::string buf;
  buf.clear();
  format_items(buf, fmt, items);
  // The records, each ended by its line end, go out in one piece; a
  // record left open ($) follows them without one.
  write_text(unit, buf);
}

namespace detail {

void append_list_real(std::string& out, double x) {
  Field f;
  real_field(f, x, 0.0f, false, RealEdit{Edit::G, 25, 17, 3, 1, 1, false});
  Record rec(out);
  rec.put(f);
}

void append_list_real(std::string& out, float x) {
  Field f;
  real_field(f, static_cast<double>(x), x, true, RealEdit{Edit::G, 16, 9, 2, 1, 1, false});
  Record rec(out);
  rec.put(f);
}

}  // namespace detail

}  // namespace rt
