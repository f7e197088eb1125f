// Formatted input: "read(unit, '(3I5, F10.4)') ..." with a format parsed once
// into an rt::ReadFormat and used as often as needed. gfortran 12 is the
// reference for how fields are read:
//
//  - I w; F, E, ES, EN, D w.d (a field without a decimal point has d implied
//    decimals, an explicit point wins; the exponent letter may be E, D or Q
//    or left out before its sign, "1.0-3"); G w.d reads as I, F, L or A after
//    the receiver's type; L w; A and A w.
//  - Blanks in a numeric field are ignored (BN, the default) or read as zeros
//    after the first digit (BZ). An all-blank field, or one past the end of
//    the line, reads as zero: lines are padded with blanks, except that A w
//    wider than the rest of a short line takes what the line has, as gfortran
//    does. Not so the last line of a file that ends without a line end: a
//    read from a unit whose numeric or logical fields reach past the end of
//    such a line is refused (the file is cut there, see
//    rt::cut_fields_message), and the end of the file met inside a read after
//    such a line is reported as the cut. A row of a table (read_row) is held
//    to more, below.
//  - In a read from a unit a comma ends a numeric or logical field early, so
//    "1,2,3" reads with (3I5); gfortran does not do this in internal reads.
//  - nX, Tn, TLn, TRn move along the line; "/" goes to the next line; ":"
//    stops when no receivers remain; kP scales a number read without an
//    exponent; repeat counts and nested groups; S, SP, SS are accepted.
//  - When the format runs out with receivers left, reading goes on in a new
//    line from the last top-level group (or the whole format), and at the end
//    every "/" up to the next data descriptor is still obeyed.
//
// A field that cannot be read is a run-time error naming the field's text;
// read_status() returns a status instead (see list_input.hpp for the values).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/list_input.hpp"

namespace rt {

namespace detail {

struct FormatNode {
  enum class Kind {
    group,
    data,      // letter: I F E D G L A, or 'S' for ES, 'N' for EN
    slash,
    colon,
    skip,      // nX and TRn
    back,      // TLn
    tab,       // Tn
    scale,     // kP
    blank_null,
    blank_zero,
    sign,      // S, SP, SS: output only
    literal,   // 'text' or nH: output only
  };
  Kind kind = Kind::group;
  int repeat = 1;
  char letter = 0;
  int w = -1;  // -1: no width (A)
  int d = 0;
  int n = 0;   // position, count or scale
  std::string spelled;  // how the descriptor was written, for messages
  std::vector<FormatNode> children;
};

}  // namespace detail

// A parsed format. A format that cannot be parsed is a run-time error.
class ReadFormat {
public:
  explicit ReadFormat(std::string_view text);
  ReadFormat(const char* text) : ReadFormat(std::string_view(text)) {}
  ReadFormat(const std::string& text) : ReadFormat(std::string_view(text)) {}

  const std::string& text() const { return text_; }
  const std::vector<detail::FormatNode>& nodes() const { return nodes_; }
  // Where reading resumes when the format runs out (index into nodes()).
  std::size_t reversion() const { return reversion_; }
  bool has_data() const { return has_data_; }

private:
  std::string text_;
  std::vector<detail::FormatNode> nodes_;
  std::size_t reversion_ = 0;
  bool has_data_ = false;
};

// Formatted reads from a unit or from a text.
class FixedReader {
public:
  explicit FixedReader(int unit) : source_(unit) {}
  // An internal file of one record; each read starts at its beginning.
  explicit FixedReader(std::string_view text) : source_(std::vector<std::string>{std::string(text)}) {}
  explicit FixedReader(std::vector<std::string> records) : source_(std::move(records)) {}
  // The line that unit read last, as its columns show
  // (rt::last_line_in_columns), read from its character first_column on: a
  // row that the reader looked at before it reads its fields. Messages name
  // the unit's file and the line, and a row that the end of the file cuts
  // is refused as a cut.
  FixedReader(int unit, std::string_view line, std::size_t first_column) : source_(unit, line, first_column) {}
  // The same for the whole line.
  static FixedReader of_last_line(int unit);

  // One read statement; any failure is a run-time error (exit 2).
  template <class... Items>
  void read(const ReadFormat& format, Items&&... receivers) {
    run(format, true, {InputItem(std::forward<Items>(receivers))...}, Lines::any);
  }
  // The same, returning iostat_ok, iostat_end or iostat_error.
  template <class... Items>
  int read_status(const ReadFormat& format, Items&&... receivers) {
    return run(format, false, {InputItem(std::forward<Items>(receivers))...}, Lines::any);
  }
  // A read of a row of a table (one line, or a row that runs on into more),
  // which takes nothing a damaged row would give wrong:
  //  - its line is read as its columns show, each tab expanded to the next
  //    multiple of 8 columns (rt::read_record_in_columns), as the file
  //    looks in an editor;
  //  - a line must hold every numeric and logical field read from it: a
  //    line that ends before them (a hand edit, a line written short) is
  //    refused, and so is a blank line where the row's numbers must stand
  //    (a line inserted into the table would otherwise move every row
  //    after it), naming the file and the line (rt::short_row_message);
  //  - a number with a blank inside it ("7  1.3028") is refused: the row
  //    is shifted against its columns (a character put in or lost, a tab
  //    typed for blanks), so its fields cut through the numbers.
  // Each is unreadable, a run-time error naming the file and the line.
  template <class... Items>
  void read_row(const ReadFormat& format, Items&&... receivers) {
    run(format, true, {InputItem(std::forward<Items>(receivers))...}, Lines::rows);
  }
  template <class... Items>
  int read_row_status(const ReadFormat& format, Items&&... receivers) {
    return run(format, false, {InputItem(std::forward<Items>(receivers))...}, Lines::rows);
  }
  const std::string& message() const { return message_; }
  // How far into its last line the numeric and logical fields of the last
  // read reached (characters from the line's start): what a line must hold
  // for the read to have found every field it asked for.
  std::size_t columns_read() const { return reach_; }
  // What the last line read holds after the last field of the last read,
  // without the blanks around it: empty when the fields were all it held.
  const std::string& text_beyond_fields() const { return beyond_; }

private:
  // Whether a line read for numbers may be blank.
  enum class Lines { any, rows };
  int run(const ReadFormat& format, bool stop_on_error, std::initializer_list<InputItem> receivers, Lines lines);

  detail::RecordSource source_;
  std::string message_;
  std::size_t reach_ = 0;
  std::string beyond_;
};

template <class... Items>
void read_formatted(int unit, const ReadFormat& format, Items&&... receivers) {
  FixedReader(unit).read(format, std::forward<Items>(receivers)...);
}
template <class... Items>
void read_formatted(std::string_view text, const ReadFormat& format, Items&&... receivers) {
  FixedReader(text).read(format, std::forward<Items>(receivers)...);
}

}  // namespace rt
