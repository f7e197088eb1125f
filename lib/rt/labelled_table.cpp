/*
 * Reads a labelled table row by row from an input unit and ends the run, naming file, line, row
 * and table, at the first thing that does not fit. The reader is told which row it expects, reads
 * a line, cuts it into words, and then answers questions about word counts, labels and values of
 * that one row. The row's name must therefore be set before the line is read, and each row's
 * checks must come before the next read replaces its words. Free functions turn words or
 * fixed-width fields into numbers and report failure by returning false, leaving the message to
 * their caller.
 */
#include "rt/labelled_table.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "rt/list_input.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace rt {

namespace {

// A comma parts words just as a blank does, so "2,5" becomes the two words "2" and "5"; the word
// counts further down rely on this to notice a decimal comma.
bool separates(char c) { return c == ' ' || c == '\t' || c == ','; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the word is a plain decimal number, [+-]digits[.digits][(e|E|d|D)[+-]digits]
// with at least one digit before the exponent, and where its exponent
// letter stands (npos when it has none).
bool plain_decimal(std::string_view w, std::size_t& exponent) {
  std::size_t i = 0;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < w.size() && is_digit(w[i]); ++i) ++digits;
  if (i < w.size() && w[i] == '.')
    for (++i; i < w.size() && is_digit(w[i]); ++i) ++digits;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." or a
  // lone sign does not.
  if (digits == 0) return false;
  exponent = std::string_view::npos;
  if (i == w.size()) return true;
  const char e = w[i];
  if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return false;
  exponent = i++;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
  std::size_t exponent_digits = 0;
  for (; i < w.size() && is_digit(w[i]); ++i) ++exponent_digits;
  // An exponent letter needs at least one digit after it and nothing beyond: "1.5D+03" passes with
  // the letter at index 3, "1.5D" and "1.5D+03x" fail. After a false return the exponent position
  // means nothing.
  return exponent_digits > 0 && i == w.size();
}

}  // namespace

// The words are views into the text, not copies, so the text must outlive them. Runs of separators
// count as one, and no empty word is ever produced; a text of separators alone gives no words.
void split_words(std::string_view text, std::vector<std::string_view>& words) {
  words.clear();
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    while (p < end && separates(*p)) ++p;
    if (p == end) break;
    const char* start = p;
    while (p < end && !separates(*p)) ++p;
    words.emplace_back(start, static_cast<std::size_t>(p - start));
  }
}

// Plain decimals take the quick way through from_chars; whatever that does not settle goes to the
// list-directed conversion, which has the last say on what counts as a number.
bool word_to_real(std::string_view word, double& value) {
  std::size_t exponent = 0;
  if (plain_decimal(word, exponent)) {
    // std::from_chars takes no "+" and no D exponent; both are plain to
    // mend in a small copy. Its result is the correctly rounded double, as
    // the list-directed read's strtod gives; out of range (an overflow, a
    // subnormal) is left to that read.
    char buffer[64];
    std::string_view text = word;
    // Reading the first character needs no check for an empty word, because plain_decimal has
    // already found a digit in it.
    if (word[0] == '+') text.remove_prefix(1);
    if (exponent != std::string_view::npos && (word[exponent] == 'd' || word[exponent] == 'D')) {
      // Only a D exponent needs the copy, so only such a word is bound by the buffer's 64
      // characters; a longer one is left to the list-directed conversion.
      if (text.size() > sizeof buffer) return detail::list_real(word, value) == detail::Conversion::ok;
      std::memcpy(buffer, text.data(), text.size());
      // The exponent's position was counted in the word with its sign, the copy may lack it:
      // "+1.5D+03" has its D at 4, the word is 8 long and the text 7, so the letter to replace is
      // at 4 - 1 = 3.
      buffer[exponent - (word.size() - text.size())] = 'e';
      text = std::string_view(buffer, text.size());
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size()) {
      value = v;
      return true;
    }
  }
  return detail::list_real(word, value) == detail::Conversion::ok;
}

// The whole word must be an integer that fits an int: "5.0", "5x" and an overflow are refused, and
// the value is then left untouched.
bool word_to_integer(std::string_view word, int& value) {
  std::string_view digits = word;
  const bool plus = !digits.empty() && digits[0] == '+';
  if (plus) digits.remove_prefix(1);
  // Taking off a plus must not uncover a second sign: without this test "+-5" would be read as -5,
  // since from_chars accepts a minus.
  if (digits.empty() || digits[0] == '+' || (plus && digits[0] == '-')) return false;
  int v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  value = v;
  return true;
}

namespace {

// The number of field k of a line: what stands after its leading blanks,
// which must reach the field's end without a blank and stop there (a digit
// right after a field that ends in a digit or a point is the rest of its
// number, the row shifted).
bool field_number(std::string_view line, std::size_t first, std::size_t width, std::size_t k,
                  std::string_view& number) {
  // The caller must have checked that the line reaches this far, since substr throws when it
  // starts beyond the end.
  const std::string_view field = line.substr(first + k * width, width);
  std::size_t start = 0;
  while (start < field.size() && field[start] == ' ') ++start;
  number = field.substr(start);
  if (number.empty()) return false;
  for (const char c : number)
    if (c == ' ' || c == '\t') return false;
  const std::size_t after = first + (k + 1) * width;
  const char last = number.back();
  // Fields that touch are fine when a sign parts them: with width 6, " 1.234-5.678" yields 1.234
  // and -5.678, but a digit in place of that minus refuses the first field.
  return !(after < line.size() && is_digit(line[after]) && (is_digit(last) || last == '.'));
}

}  // namespace

// Values are written as the fields are read, so after a false return the first entries of out may
// already be overwritten and none should be used.
bool plain_fields(std::string_view line, std::size_t first, std::size_t width, std::size_t count, double* out) {
  if (line.size() < first + width * count) return false;
  for (std::size_t k = 0; k < count; ++k) {
    std::string_view number;
    if (!field_number(line, first, width, k, number)) return false;
    std::size_t exponent = 0;
    // A number without a decimal point is turned down here, so an integer standing in a real
    // column does not pass as a value.
    if (!plain_decimal(number, exponent) || number.find('.') == std::string_view::npos) return false;
    // from_chars knows no D exponent, and here no copy is made to mend one; such a line is
    // reported as not plain.
    if (exponent != std::string_view::npos && number[exponent] != 'e' && number[exponent] != 'E') return false;
    if (number[0] == '+') number.remove_prefix(1);
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), out[k]);
    if (ec != std::errc() || end != number.data() + number.size()) return false;
  }
  return true;
}

// Follows the same rules of width and position as the version for reals, including the partly
// filled out on failure. A leading plus is refused rather than removed.
bool plain_fields(std::string_view line, std::size_t first, std::size_t width, std::size_t count, int* out) {
  if (line.size() < first + width * count) return false;
  for (std::size_t k = 0; k < count; ++k) {
    std::string_view number;
    if (!field_number(line, first, width, k, number)) return false;
    if (number[0] == '+') return false;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), out[k]);
    if (ec != std::errc() || end != number.data() + number.size()) return false;
  }
  return true;
}

std::string excerpt(std::string_view line, std::size_t max) {
  // On a line of blanks the search gives npos, which min turns into the line's length, so substr
  // yields an empty text instead of throwing.
  const std::string_view text = trim(line.substr(std::min(line.find_first_not_of(" \t"), line.size())));
  std::string out = shown(text.substr(0, std::min(text.size(), max)), false);
  if (max < text.size()) out += " ...";
  return out;
}

LabelledTable::LabelledTable(int unit, std::string table) : unit_(unit), table_(std::move(table)) {
  words_.reserve(16);
}

// Commas are not blanks here: a line holding just "," is not blank, although it splits into no
// words.
bool LabelledTable::blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::size_t LabelledTable::line_number() const {
  // Zero means not yet worked out. The number is found from the row's offset when a message first
  // needs it, so rows that pass never ask for it.
  if (line_number_ == 0) line_number_ = line_position_at(unit_, offset_);
  return line_number_;
}

std::string LabelledTable::row_name() const {
  if (!named_by_number_) return row_;
  return std::string(prefix_) + std::to_string(number_) + std::string(suffix_);
}

std::string LabelledTable::where() const { return rt::quoted(unit_path(unit_)) + ", line " + std::to_string(line_number()); }

void LabelledTable::refuse(std::string_view what) const {
  std::string message = where() + ": " + std::string(what);
  if (!blank(line_)) message += ": \"" + excerpt(line_) + "\"";
  runtime_error(message);
}

// Gives the unit's present position instead of the current row's, and quotes no line, for
// complaints about the table as a whole.
void LabelledTable::refuse_table(std::string_view what) const {
  runtime_error(rt::quoted(unit_path(unit_)) + ", line " + std::to_string(line_position(unit_)) + ": " +
                std::string(what));
}

void LabelledTable::take(std::string_view line, std::size_t first, std::size_t last) {
  // The line, its offset and the cleared number are set before any check, because refuse builds
  // its message from them.
  line_ = line;
  offset_ = read_offset(unit_);
  line_number_ = 0;
  if (blank(line))
    refuse("a blank line stands where " + row_name() + " of " + table_ +
           " belongs (a line put into the table, or the table ends early)");
  // A last line that ends the file on a word, without a line end, may have
  // lost the rest of that word.
  require_uncut_last_line(unit_);
  std::string_view area = line;
  if (first > 1 || last < line.size()) {
    // The label area lies in the columns the line shows: a tab typed into
    // it stands for the blanks up to its tab stop, as in the row's values.
    const std::string_view written = last_line_read_as_written(unit_);
    if (std::memchr(written.data(), '\t', written.size()) != nullptr) {
      const std::string_view shown = characters_in_columns(written, first, last);
      // The columns are found in the line as written, and their character offset is then applied
      // to the line as read; this needs both to have the same characters at the same positions, a
      // tab counting as one.
      area = line.substr(static_cast<std::size_t>(shown.data() - written.data()), shown.size());
    } else {
      // Columns count from 1 and the last is included: columns 11 to 20 of a 15-character line
      // start at index 10 and give 5 characters, and an 8-character line gives an empty area.
      const std::size_t from = std::min(first - 1, line.size());
      area = line.substr(from, std::min(last, line.size()) - from);
    }
  }
  split_words(area, words_);
}

bool LabelledTable::read_next(std::string_view& line) {
  // Blank lines are skipped only when the table allows it; otherwise the blank line is handed on
  // and take refuses it.
  bool more = read_view(unit_, line);
  while (more && pass_blank_lines_ && blank(line)) more = read_view(unit_, line);
  return more;
}

void LabelledTable::refuse_end_of_file() const {
  // A last line without a line end was cut with the file, the row with it.
  require_uncut_last_line(unit_, past_line_end);
  const std::size_t last = line_position(unit_);
  runtime_error(rt::quoted(unit_path(unit_)) + ": the file ends after its line " + std::to_string(last) +
                ", where (line " + std::to_string(last + 1) + ") " + row_name() + " of " + table_ +
                " belongs (is the file cut?)");
}

void LabelledTable::next(std::string_view row) { next_in_columns(row, 1, std::string_view::npos); }

void LabelledTable::next_in_columns(std::string_view row, std::size_t first, std::size_t last) {
  // Naming comes before reading, so that a file that ends here is reported with the row that was
  // expected.
  name(row);
  std::string_view line;
  if (!read_next(line)) refuse_end_of_file();
  take(line, first, last);
}

void LabelledTable::next(std::string_view prefix, long number, std::string_view suffix) {
  next_in_columns(prefix, number, suffix, 1, std::string_view::npos);
}

void LabelledTable::next_in_columns(std::string_view prefix, long number, std::string_view suffix, std::size_t first,
                                    std::size_t last) {
  name(prefix, number, suffix);
  std::string_view line;
  if (!read_next(line)) refuse_end_of_file();
  take(line, first, last);
}

// For a line the caller has already read from the unit: it becomes the current row without a
// further read.
void LabelledTable::take_last_line(std::string_view row) {
  name(row);
  take(last_line_read(unit_), 1, std::string_view::npos);
}

namespace {

std::string word_count(int n) { return std::to_string(n) + (n == 1 ? " word" : " words"); }

}  // namespace

void LabelledTable::require_words(int n, std::string_view what) {
  // For example, "1.0 2,5 3.0" counts as 4 words where 3 belong and is refused as split, while
  // "1.234-5.678" counts as 1 where 2 belong and is refused as run together.
  if (words() == n) return;
  // Words missing from a last line without a line end were cut off with
  // the file.
  if (words() < n) require_uncut_last_line(unit_, past_line_end);
  refuse(row_name() + " of " + table_ + " holds " + word_count(words()) + " where " + std::to_string(n) + " belong (" +
         std::string(what) + (words() > n ? "): a number split by a blank or a decimal comma, or a word too many"
                                          : "): a value lost or blanked, or numbers run together"));
}

void LabelledTable::require_at_least(int n, std::string_view what) {
  if (words() >= n) return;
  require_uncut_last_line(unit_, past_line_end);
  refuse(row_name() + " of " + table_ + " holds " + word_count(words()) + " where at least " + std::to_string(n) +
         " belong (" + std::string(what) + "): a value lost or blanked, or numbers run together");
}

double LabelledTable::real(int k, std::string_view quantity) const {
  double v = 0.0;
  if (word_to_real(word(k), v)) return v;
  refuse(std::string(quantity) + " of " + row_name() + " of " + table_ + " reads \"" + excerpt(word(k), 24) +
         "\", which is no number");
}

int LabelledTable::integer(int k, std::string_view quantity) const {
  int v = 0;
  if (word_to_integer(word(k), v)) return v;
  refuse(std::string(quantity) + " of " + row_name() + " of " + table_ + " reads \"" + excerpt(word(k), 24) +
         "\", which is no whole number");
}

double LabelledTable::finite(int k, std::string_view quantity) const {
  const double v = real(k, quantity);
  require_finite(v, quantity);
  return v;
}

double LabelledTable::finite(int k, std::string_view quantity, long number) const {
  double v = 0.0;
  // The numbered name, such as "x" and 3 joined to "x3", is built only after a failure; the call
  // below then converts the word again to reach the right message.
  if (word_to_real(word(k), v) && std::isfinite(v)) return v;
  return finite(k, std::string(quantity) + std::to_string(number));
}

void LabelledTable::require_finite(double value, std::string_view quantity) const {
  if (std::isfinite(value)) return;
  refuse(std::string(quantity) + " of " + row_name() + " of " + table_ + " reads " +
         (std::isnan(value) ? std::string("NaN") : value > 0 ? std::string("Infinity") : std::string("-Infinity")) +
         ", which is no value a file can mean");
}

void LabelledTable::require_label(int k, long expected, std::string_view kind) const {
  int label = 0;
  // The label must be written as a whole number, so "3.0" does not stand for 3.
  if (word_to_integer(word(k), label) && label == expected) return;
  refuse("the " + std::string(kind) + " labelled \"" + excerpt(word(k), 24) + "\" stands where " +
         std::string(kind) + " " + std::to_string(expected) + " of " + table_ + " belongs");
}

void LabelledTable::require_text_label(int k, std::string_view expected, std::string_view kind, bool any_case) const {
  const std::string_view w = word(k);
  if (w == expected || (any_case && to_lower(w) == to_lower(expected))) return;
  refuse("the " + std::string(kind) + " labelled \"" + excerpt(w, 24) + "\" stands where " + std::string(kind) +
         " " + std::string(expected) + " of " + row_name() + " of " + table_ + " belongs");
}

void LabelledTable::require_row_label(int k, std::string_view expected, bool any_case) const {
  const std::string_view w = word(k);
  if (w == expected || (any_case && to_lower(w) == to_lower(expected))) return;
  refuse("the row labelled \"" + excerpt(w, 24) + "\" stands where " + row_name() + " of " + table_ + " belongs");
}

void LabelledTable::require_coordinate_labels(int atom, int axis, const std::string_view (&axes)[3]) const {
  const std::string_view expected = axes[axis];
  int number = 0;
  // Three words led by an integer are taken as the full form, such as "5 C x"; the middle word is
  // not compared with anything. The short form is the axis label alone, accepted for y and z but
  // not for x, so that each atom starts with its number.
  const bool first_row = words() == 3 && word_to_integer(word(1), number);
  // A y or z row may repeat the atom's number and label, as some writers
  // print them.
  if (first_row ? number == atom && word(3) == expected : axis != 0 && words() == 1 && word(1) == expected) return;
  if (first_row)
    refuse("the row labelled atom " + std::string(word(1)) + ", " + excerpt(word(3), 8) + " stands where " + row_name() +
           " of " + table_ + " belongs");
  if (words() == 1)
    refuse("the row labelled " + excerpt(word(1), 8) + " stands where " + row_name() + " of " + table_ + " belongs");
  // Reached by rows of neither form: another count of words, or three words of which the first is
  // no integer.
  refuse(row_name() + " of " + table_ + " should begin with " +
         (axis == 0 ? "the atom's number, its label and " + std::string(expected)
                    : "its axis label " + std::string(expected) + " alone"));
}

// Rows are compared as words joined by single blanks, so a change in spacing alone does not hide a
// doubled line. It has to be called on each row in turn, as it also stores the row for the next
// comparison.
void LabelledTable::require_not_repeated(std::string_view what) {
  std::string joined;
  for (const std::string_view w : words_) {
    joined += w;
    joined += ' ';
  }
  if (!previous_.empty() && joined == previous_)
    refuse(row_name() + " of " + table_ + " repeats the row above it word for word (" + std::string(what) +
           "): a line doubled");
  previous_ = std::move(joined);
}

// Shows the coming line without taking it from the unit, and returns false when no text is left.
bool LabelledTable::peek_line(std::string_view& line) const {
  const std::string_view ahead = text_ahead(unit_);
  if (ahead.empty()) return false;
  line = line_in_text(ahead, 0).chars;
  return true;
}

void LabelledTable::require_blank(std::string_view what) {
  std::string_view line;
  // The end of the file serves as well as a blank line. Otherwise the line is consumed either way.
  if (!read_view(unit_, line) || blank(line)) return;
  // The offending line replaces the last row as the current one, so that the message quotes and
  // numbers it.
  line_ = line;
  offset_ = read_offset(unit_);
  line_number_ = 0;
  refuse("a line that is not blank stands where " + std::string(what) + " of " + table_ +
         " belongs (a row doubled, or one too many?)");
}

void LabelledTable::require_no_row_again(int number_word, long last) {
  std::string_view after;
  if (!peek_line(after)) return;
  std::vector<std::string_view> words;
  split_words(after, words);
  const auto where_after = [&] {
    // The line looked at was only peeked, so the current row is still the table's last and this
    // line's number is one more.
    return rt::quoted(unit_path(unit_)) + ", line " + std::to_string(line_number() + 1) + ": ";
  };
  // With a label column, a following line counts as a doubled row when it has as many words as the
  // last row and its label lies in 1 to last: if last is 12, a label of 12 stops the run and 13
  // does not. The count is compared first, which keeps the index within the words as long as
  // number_word is a column of the last row.
  if (number_word > 0) {
    int label = 0;
    if (static_cast<int>(words.size()) != this->words() ||
        !word_to_integer(words[static_cast<std::size_t>(number_word - 1)], label) || label < 1 || label > last)
      return;
    runtime_error(where_after() + "the row labelled " + std::to_string(label) + " stands after the last row of " +
                  table_ + " (a row doubled): \"" + excerpt(after) + "\"");
  }
  std::string joined;
  for (const std::string_view w : words) {
    joined += w;
    joined += ' ';
  }
  // Without a label column the test is for equal words, and previous_ holds the last row only if
  // require_not_repeated was called on it.
  if (joined != previous_) return;
  runtime_error(where_after() + "the last row of " + table_ +
                " stands once more after it, word for word (a line doubled, or two atoms at one place): \"" +
                excerpt(after) + "\"");
}

}  // namespace rt
