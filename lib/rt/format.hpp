// Formatted output: Fortran edit-descriptor formats, written byte for byte as
// gfortran writes them.
//
// A format is parsed once into an rt::Format and then drives any number of
// writes; a writer of the suite is one line per record:
//
//   static const rt::Format row("(i8,6es15.6)");
//   rt::write(unit, row, i, std::span<const double>(values));
//
// Items are integers (int32 and int64), reals (double; float keeps its own
// kind, as REAL(4) is written differently by G and list-directed output),
// bool (LOGICAL), text (std::string, std::string_view, C strings, char) and
// contiguous arrays of any of these (std::vector, std::array, std::span, C
// arrays; a pointer and a count go through std::span). An array stands for its
// elements in order, as an array in a Fortran output list does.
//
// Descriptors: Iw, Iw.m, I0, Fw.d, F0.d, Ew.d, Ew.dEe, ESw.d[Ee], ENw.d[Ee],
// Dw.d, Gw.d, Gw.dEe, G0, G0.d, Lw, A, Aw, nX, Tn, TLn, TRn, '...', "...",
// nHtext, /, :, $ (or \), kP, repeat counts and nested groups. Outer
// parentheses may be left out.
//
// Records follow gfortran. When items remain at the end of the format a new
// record starts and control goes back to the last top-level group (with its
// repeat count), or to the start when there is none. When the items run out,
// output goes on up to the next data descriptor, colon or the end, so text
// after the last item is written unless a ":" comes first. Positions moved
// past the end of the record (nX, TRn, Tn) become blanks only if something is
// written after them. After a $ no record of that write is ended any more,
// not even by / or reversion, and the next write to the unit goes on in the
// same record.
//
// A malformed or unsupported format (SP, BZ, B/O/Z, E0.d, d above 500, ...)
// is a programming error and throws std::logic_error when the Format is built. An item that does not suit its descriptor (a real for
// I, text for F, ...) or items left over when the format has no data
// descriptor to revert to are run-time errors (rt::runtime_error, exit 2), as
// they are for a Fortran program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rt {

// One output item: a scalar or a contiguous run of scalars of one type. It
// refers to the caller's data and must not outlive the write it is made for.
class Item {
public:
  enum class Type : std::uint8_t { int32, int64, real32, real64, logical, text };

  static Item of(std::int32_t v) { Item r(Type::int32); r.v_.i32 = v; return r; }
  static Item of(std::int64_t v) { Item r(Type::int64); r.v_.i64 = v; return r; }
  static Item of(float v) { Item r(Type::real32); r.v_.r32 = v; return r; }
  static Item of(double v) { Item r(Type::real64); r.v_.r64 = v; return r; }
  static Item of(bool v) { Item r(Type::logical); r.v_.l = v; return r; }
  static Item of(std::string_view v) { Item r(Type::text); r.v_.s = {v.data(), v.size()}; return r; }
  static Item of(const char* v) { return of(std::string_view(v)); }

  static Item of(std::span<const std::int32_t> v) { return array(Type::int32, Layout::plain, v.data(), v.size()); }
  static Item of(std::span<const std::int64_t> v) { return array(Type::int64, Layout::plain, v.data(), v.size()); }
  static Item of(std::span<const float> v) { return array(Type::real32, Layout::plain, v.data(), v.size()); }
  static Item of(std::span<const double> v) { return array(Type::real64, Layout::plain, v.data(), v.size()); }
  static Item of(std::span<const bool> v) { return array(Type::logical, Layout::plain, v.data(), v.size()); }
  static Item of(std::span<const std::string> v) { return array(Type::text, Layout::string, v.data(), v.size()); }
  static Item of(std::span<const std::string_view> v) { return array(Type::text, Layout::view, v.data(), v.size()); }

  Type type() const { return type_; }
  // Number of scalars the item stands for (1 for a scalar, 0 for an empty array).
  std::size_t size() const { return layout_ == Layout::scalar ? 1 : count_; }

  // Element i (i < size()) of each type; the type must match (integer()
  // serves both integer kinds, real() both real kinds).
  std::int64_t integer(std::size_t i) const {
    if (type_ == Type::int32) return layout_ == Layout::scalar ? v_.i32 : static_cast<const std::int32_t*>(v_.p)[i];
    return layout_ == Layout::scalar ? v_.i64 : static_cast<const std::int64_t*>(v_.p)[i];
  }
  double real(std::size_t i) const {
    if (type_ == Type::real32) return real32(i);
    return layout_ == Layout::scalar ? v_.r64 : static_cast<const double*>(v_.p)[i];
  }
  float real32(std::size_t i) const {
    return layout_ == Layout::scalar ? v_.r32 : static_cast<const float*>(v_.p)[i];
  }
  bool logical(std::size_t i) const {
    return layout_ == Layout::scalar ? v_.l : static_cast<const bool*>(v_.p)[i];
  }
  std::string_view text(std::size_t i) const {
    switch (layout_) {
      case Layout::string: return static_cast<const std::string*>(v_.p)[i];
      case Layout::view: return static_cast<const std::string_view*>(v_.p)[i];
      default: return std::string_view(v_.s.p, v_.s.n);
    }
  }

private:
  enum class Layout : std::uint8_t { scalar, plain, string, view };
  explicit Item(Type t) : type_(t), layout_(Layout::scalar) {}
  static Item array(Type t, Layout layout, const void* p, std::size_t n) {
    Item r(t);
    r.layout_ = layout;
    r.v_.p = p;
    r.count_ = n;
    return r;
  }

  Type type_;
  Layout layout_;
  std::size_t count_ = 1;
  union {
    std::int32_t i32;
    std::int64_t i64;
    float r32;
    double r64;
    bool l;
    struct {
      const char* p;
      std::size_t n;
    } s;
    const void* p;
  } v_{};
};

namespace detail {

template <class>
inline constexpr bool unsupported_item = false;

template <class E>
inline constexpr bool array_element =
    std::is_same_v<E, std::int32_t> || std::is_same_v<E, std::int64_t> || std::is_same_v<E, float> || std::is_same_v<E, double> || std::is_same_v<E, bool> ||
    std::is_same_v<E, std::string> || std::is_same_v<E, std::string_view>;

template <class T>
Item to_item(const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, Item>) {
    return v;
  } else if constexpr (std::is_same_v<U, bool>) {
    return Item::of(v);
  } else if constexpr (std::is_same_v<U, char>) {
    return Item::of(std::string_view(&v, 1));
  } else if constexpr (std::is_integral_v<U>) {
    // The kind decides the list-directed width: callers pick int or int64.
    static_assert(std::is_signed_v<U> && (sizeof(U) == 4 || sizeof(U) == 8),
                  "rt output: integers must be signed 32- or 64-bit");
    if constexpr (sizeof(U) == 4)
      return Item::of(static_cast<std::int32_t>(v));
    else
      return Item::of(static_cast<std::int64_t>(v));
  } else if constexpr (std::is_same_v<U, double> || std::is_same_v<U, float>) {
    return Item::of(v);
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    return Item::of(std::string_view(v));
  } else if constexpr (std::ranges::contiguous_range<const U>) {
    using E = std::remove_cv_t<std::ranges::range_value_t<const U>>;
    static_assert(array_element<E>, "rt output: unsupported array element type");
    return Item::of(std::span<const E>(std::ranges::data(v), std::ranges::size(v)));
  } else {
    static_assert(unsupported_item<U>, "rt output: unsupported item type");
  }
}

}  // namespace detail

// A parsed format. Immutable, so one Format can serve any number of writes
// (and threads).
class Format {
public:
  // How an E, D, ES or EN field without an exponent width (Ew.d, not
  // Ew.dEe) writes a value so small that its exponent needs three digits.
  // gfortran drops the exponent letter ("4.530213890-122"), a text that
  // plain readers (numpy, awk, gnuplot) refuse or take for a number above
  // 1; the suite's files write such a value as zero in that field, with its
  // sign ("0.000000000E+00"), and every other value as gfortran does.
  // Values whose exponent needs three digits above +99 are written as
  // gfortran writes them.
  enum class TinyValues : std::uint8_t { zero, gfortran };

  // How an F field is written whose value fills it to its first column
  // right after a non-blank character of its record, or does not fit it at
  // all (asterisks): as gfortran writes it, or, for the records of the
  // suite's tables that readers split at blanks, in the narrower form that
  // reads back as its own word (readable_fixed_text). A value that fits
  // with a blank before it, or fills a field that starts its record or
  // follows a blank, is written as gfortran writes it in either case.
  enum class WideValues : std::uint8_t { gfortran, readable };

  explicit Format(std::string_view text, TinyValues tiny = TinyValues::zero);
  Format(std::string_view text, WideValues wide);

  // "n(body)": a format whose count comes from the data, e.g.
  // Format::repeat(ncol, "ES13.6,1X"). n must be at least 1.
  static Format repeat(int n, std::string_view body);

  const std::string& text() const { return text_; }
  TinyValues tiny_values() const { return tiny_; }
  WideValues wide_values() const { return wide_; }

  // The parsed form, read by the output engine.
  enum class Op : std::uint8_t {
    data, literal, skip, tab, tab_left, slash, colon, dollar, scale, group_begin, group_end, end
  };
  enum class Edit : std::uint8_t { I, F, E, EN, ES, D, G, L, A };
  struct Node {
    Op op = Op::end;
    Edit edit = Edit::I;
    std::int32_t repeat = 1;  // data, group_begin, slash: how many times
    std::int32_t w = -1;      // field width; -1 when absent (A, L)
    std::int32_t d = -1;      // digits after the point / minimum digits (Iw.m)
    std::int32_t e = -1;      // exponent digits; -1 when absent
    std::int32_t arg = 0;     // literal offset, skip/tab count, scale factor, partner node
    std::int32_t len = 0;     // literal length
  };
  const std::vector<Node>& nodes() const { return nodes_; }
  std::string_view literal(const Node& n) const {
    return std::string_view(literals_).substr(static_cast<std::size_t>(n.arg), static_cast<std::size_t>(n.len));
  }
  // Where format control goes back to when items remain at the end.
  int reversion_point() const { return reversion_; }

  // Group nesting deeper than this is rejected when parsing.
  static constexpr int max_depth = 32;

private:
  friend class FormatParser;
  std::string text_;
  std::vector<Node> nodes_;
  std::string literals_;
  int reversion_ = 0;
  TinyValues tiny_ = TinyValues::zero;
  WideValues wide_ = WideValues::gfortran;
};

// v in the columns of an Fw.d field that follows another field on its line,
// so that a reader who splits the line at blanks takes it back as the
// number: with a blank before it and without asterisks. The field's own form
// when that does; else the same width with fewer decimals, down to none;
// else exponent form, ES(w-1) with as many digits as fit (down to none),
// after a blank of its own, as long as it keeps its exponent letter. Empty
// when v is not finite or no form reads back (beyond the two-digit
// exponent). This is the one narrower form of the suite: the readable
// formats (WideValues::readable) write it, and rt::NumberField gives it.
std::string readable_fixed_text(double v, int w, int d);

// Appends the records the items make through fmt to out, each ended by '\n'
// except that a format that reached $ leaves its last record open. Returns
// true when the last record was left open.
bool format_items(std::string& out, const Format& fmt, std::span<const Item> items);

// The records as one string, separated by '\n' (no '\n' after the last), as
// for a Fortran internal write (write(str, fmt) ...).
std::string format_items_to_string(const Format& fmt, std::span<const Item> items);

// Writes the records on a unit (see rt/units.hpp).
void write_items(int unit, const Format& fmt, std::span<const Item> items);

template <class... Args>
std::string format_to_string(const Format& fmt, const Args&... args) {
  const std::array<Item, sizeof...(Args)> items{detail::to_item(args)...};
  return format_items_to_string(fmt, items);
}

template <class... Args>
void write(int unit, const Format& fmt, const Args&... args) {
  const std::array<Item, sizeof...(Args)> items{detail::to_item(args)...};
  write_items(unit, fmt, items);
}

namespace detail {
// A real written as list-directed output writes it (gfortran's 1PG25.17E3
// for double, 1PG16.9E2 for float), without the separator in front.
void append_list_real(std::string& out, double x);
void append_list_real(std::string& out, float x);
}  // namespace detail

}  // namespace rt
