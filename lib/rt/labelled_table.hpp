// Tables read as words, row by row, each row checked against the layout its
// table promises before a number of it is used.
//
// A table of a quantum-chemistry output is a run of lines, one row each:
// the words of a row are separated by blanks, tabs or commas, and many rows
// begin with labels that say which row they are (the row index of a Hessian
// block, an atom's number and symbol, an axis, a mode number). A row that a
// hand edit, a copy or a transfer damaged must not be read into other
// numbers: a row doubled or dropped moves every row after it by one, a
// blank inside a number or a decimal comma splits one value into two, a
// blanked value lets the next row's first value take its place. So every
// row is read whole from its own line (never run on into the next one) and
// checked:
//  - it holds exactly the words its block promises (labels and values);
//  - each label is the one the row's place calls for, so that a row moved,
//    doubled, dropped or swapped is refused on the line where it stands;
//  - each word read as a number is one.
// A table without labels is held to the count and shape the file states,
// and a row that repeats the row above it word for word (two atoms at one
// place, a line doubled) is refused there.
//
// Whatever breaks the layout is refused as unreadable, a run-time error
// (exit 2) whose message names the file, the line, and what is wrong in the
// table's own terms ("the Hessian row labelled 7 stands where row 8
// belongs"), quoting at most a short piece of the line.
//
// The words are views into the text the unit holds in memory, kept in one
// list that every row reuses; numbers are converted without a copy where
// they are plain decimals (std::from_chars gives the same correctly rounded
// double as the list-directed read), so a table reads at the speed of a
// pass over its characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rt/units.hpp"

namespace rt {

// The words of a text as a table row has them: separated by blanks, tabs
// and commas. Clears words first.
void split_words(std::string_view text, std::vector<std::string_view>& words);

// A number from one word, exactly as a list-directed read takes it (D and
// E exponents, a sign alone before the exponent, NaN, Infinity): false
// when the word is no number of that kind. An integer must fit in 32 bits.
bool word_to_real(std::string_view word, double& value);
bool word_to_integer(std::string_view word, int& value);

// Fixed-column values straight from a line's text: count fields of width
// characters from column first (counted from 0). Each must be a plain
// number: blanks before it and none in it, reaching the field's last
// column; a real written with its decimal point (and an E exponent, if
// any), an integer of digits. Such a field has one value under every
// formatted read (the point written wins over the implied decimals), and
// std::from_chars gives exactly that double. False when a field is of
// another kind, or the line does not reach the last field: the formatted
// read (rt::FixedReader) must then take the row, with its rules and its
// messages (out may have been written all the same).
bool plain_fields(std::string_view line, std::size_t first, std::size_t width, std::size_t count, double* out);
bool plain_fields(std::string_view line, std::size_t first, std::size_t width, std::size_t count, int* out);

// At most max characters of a line for a message, without the blanks
// around it: longer lines are cut, " ..." marking the cut, and characters
// that do not show (a NUL, a control character) appear as "\x00".
std::string excerpt(std::string_view line, std::size_t max = 72);

class LabelledTable {
public:
  // A table of the file open on unit, named in messages as table ("the
  // Hessian under \"$hessian\""); its rows are read from the unit's next
  // line on.
  LabelledTable(int unit, std::string table);

  // Blank lines between the rows are passed over (a table that the program
  // that wrote it breaks up with them) rather than refused.
  void pass_blank_lines() { pass_blank_lines_ = true; }

  // Reads the next line of the unit as the row named row ("row 8", "atom
  // 3"): its words from the start of the line, or from the characters
  // first to last of it (counted from 1; a label area before fixed-column
  // values). The end of the file, a blank line (unless blank_allowed) are
  // refused.
  void next(std::string_view row);
  void next_in_columns(std::string_view row, std::size_t first, std::size_t last);
  // The same for a row named by a text and a number: "row " and 8 name
  // "row 8", "the row of atom " 3 and ", x" name "the row of atom 3, x"
  // (prefix and suffix must outlive the row: literals, say). The name is
  // put together only for a message, so that a table of millions of rows
  // reads without making a text per row.
  void next(std::string_view prefix, long number, std::string_view suffix = {});
  void next_in_columns(std::string_view prefix, long number, std::string_view suffix, std::size_t first,
                       std::size_t last);
  // The same for a line read already (the unit stands after it).
  void take_last_line(std::string_view row);
  // The row's words taken from text instead: a piece of its line (the
  // label area before fixed-column values, found by what the line holds),
  // which must stay in place while the words are used.
  void take_words_from(std::string_view text) { split_words(text, words_); }

  // Exactly n words (what describes them: "the index and 5 values").
  void require_words(int n, std::string_view what);
  // At least n words (a row whose later words the layout does not read).
  void require_at_least(int n, std::string_view what);

  int words() const { return static_cast<int>(words_.size()); }
  // Word k (from 1) of the row.
  std::string_view word(int k) const { return words_[static_cast<std::size_t>(k - 1)]; }
  // Word k as a number; a word that is none is refused, named as quantity.
  double real(int k, std::string_view quantity) const;
  int integer(int k, std::string_view quantity) const;
  // A value that the row must hold as a finite number (a force constant):
  // NaN or Infinity is refused, naming the value.
  double finite(int k, std::string_view quantity) const;
  // The same, the quantity named by a text and a number ("the value of
  // column " and 7), put together only for a message.
  double finite(int k, std::string_view quantity, long number) const;
  // The same check of a value read otherwise from the row's line (a
  // fixed-column field).
  void require_finite(double value, std::string_view quantity) const;

  // Word k must be the integer expected: else the row is refused as "the
  // <kind> labelled <word> stands where <kind> <expected> belongs".
  void require_label(int k, long expected, std::string_view kind) const;
  // Word k must read expected (exactly, or without regard to case).
  void require_text_label(int k, std::string_view expected, std::string_view kind, bool any_case = false) const;
  // Word k labels the row itself (the axis of a dipole's x row): else the
  // row is refused as "the row labelled <word> stands where <row> belongs".
  void require_row_label(int k, std::string_view expected, bool any_case = false) const;

  // The labels of a row of a matrix over Cartesian coordinates as the
  // vibrational analyses print them: on an atom's first (x) row its
  // number, its label and the axis, on its y and z rows the axis alone or
  // the same three (axes: the three axis labels, "X Y Z", "dx dy dz" or "x y z"). axis is
  // 0, 1 or 2. A row with other labels (a row doubled, dropped or swapped,
  // or one that lost its labels) is refused, named by the labels it has.
  void require_coordinate_labels(int atom, int axis, const std::string_view (&axes)[3]) const;

  // The row's values in fixed columns straight from its text
  // (plain_fields), where its line holds no tab: false where a formatted
  // read (rt::FixedReader) must take them.
  bool plain_values(std::size_t first, std::size_t width, std::size_t count, double* out) const {
    return !line_holds_tab() && plain_fields(line_, first, width, count, out);
  }
  // Whether the row's line, as the file holds it, holds a tab.
  bool line_holds_tab() const { return last_line_holds_tab(unit_); }

  // The row's line, its number in the file (from 1) and the row's name.
  std::string_view line() const { return line_; }
  std::size_t line_number() const;
  std::string row_name() const;
  const std::string& table() const { return table_; }
  // "'<file>', line <n>" of the row.
  std::string where() const;

  // Refuses the row: a run-time error (exit 2) "<where>: <what>", followed
  // by a short piece of the line.
  [[noreturn]] void refuse(std::string_view what) const;
  // The same about the table as a whole, at the line the unit read last.
  [[noreturn]] void refuse_table(std::string_view what) const;

  // A table without labels: the row must not repeat the row before it word
  // for word (a doubled line, or two atoms at one place).
  void require_not_repeated(std::string_view what);

  // Reads the next line, which must be blank (the file may end there):
  // what names it ("the blank line after the matrix"). A row where it
  // belongs is one too many above it, a row doubled.
  void require_blank(std::string_view what);

  // After the last row read: the next line must not be a row read already,
  // one whose number (word number_word, from 1) is one of 1 to last, or,
  // for a table without numbers (number_word 0), the last row again word
  // for word. Either is a row doubled at the end of the table; a next row
  // numbered last + 1 is a longer table of which the caller reads the
  // first rows. The unit stays where it was.
  void require_no_row_again(int number_word, long last);
  // Whether a line is blank.
  static bool blank(std::string_view line);

private:
  bool peek_line(std::string_view& line) const;
  void take(std::string_view line, std::size_t first, std::size_t last);
  bool read_next(std::string_view& line);
  [[noreturn]] void refuse_end_of_file() const;
  // Names the row: a text of its own, or prefix, number and suffix.
  void name(std::string_view row) {
    row_.assign(row);
    named_by_number_ = false;
  }
  void name(std::string_view prefix, long number, std::string_view suffix) {
    prefix_ = prefix;
    number_ = number;
    suffix_ = suffix;
    named_by_number_ = true;
  }

  int unit_;
  std::string table_;
  std::string row_;
  std::string_view prefix_, suffix_;
  long number_ = 0;
  bool named_by_number_ = false;
  std::string_view line_;
  std::size_t offset_ = 0;                  // where the unit stood after the row
  mutable std::size_t line_number_ = 0;     // counted from offset_ when asked for, 0 until then
  std::vector<std::string_view> words_;
  std::string previous_;  // the words of the row before, for require_not_repeated
  bool pass_blank_lines_ = false;
};

}  // namespace rt
