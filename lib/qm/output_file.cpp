/*
 * Holds one program output file open on one unit, so that a reader can search for a heading and
 * then take the rows or words it needs from there. The searches and line reads share the unit's
 * position and the buffer line_, so the order of calls matters: what a call finds depends on where
 * the one before it left the unit, and a new line replaces the old one. Checks that fail end in
 * fail or refuse, which both word their text through message, so that it names the quantity and
 * the file.
 */
#include "qm/output_file.hpp"

#include "file/file.hpp"
#include "file/line_search.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace lib::qm {

OutputFile::OutputFile(std::string_view fname, std::string_view quantity, bool may_be_missing)
    : name_(rt::trim(fname)), quantity_(quantity), line_(line_length, ' ') {
  const int unit = rt::get_free_fid();
  // The layouts split their rows into words and find headings with their
  // blanks ignored; a program (or an editor) that wrote tabs between the
  // columns of a table is read as if it had written blanks.
  if (!rt::try_open_read(unit, name_, rt::Tabs::as_blanks)) {
    // Returns with unit_ not yet set. The destructor closes the unit when unit_ is not negative,
    // so unit_ has to start out negative for a file that was not opened.
    if (may_be_missing) return;
    fail("cannot open the file");
  }
  unit_ = unit;
}

OutputFile::~OutputFile() {
  if (unit_ >= 0) rt::close(unit_);
}

bool OutputFile::find(std::string_view marker) { return search_word_free(unit_, marker, line_); }

bool OutputFile::find_in_columns(int first, int last, std::string_view marker) {
  return search_word(unit_, first, last, marker, line_);
}

bool OutputFile::find_blank_free(std::string_view marker) { return search_word_del_space(unit_, marker, line_); }

bool OutputFile::find_last(std::string_view marker) { return search_word_free_last(unit_, marker, line_); }

bool OutputFile::find_last_blank_free(std::string_view marker) {
  return search_word_last_del_space(unit_, marker, line_);
}

bool OutputFile::find_digits_line() { return search_word_first_number(unit_, line_); }

bool OutputFile::find_letter_line() { return search_word_first_letter(unit_, line_); }

bool OutputFile::find_backward(std::string_view marker) { return search_word_back_free(unit_, marker, line_); }

int OutputFile::line_number() const { return static_cast<int>(rt::line_position(unit_)); }

// Takes the result of a search the caller has already made; marker serves here for the message
// alone.
void OutputFile::require(bool found, std::string_view marker) {
  if (!found) fail("no line with \"" + std::string(marker) + "\"");
}

// Ends through refuse instead of fail: a missing Hessian is reported as an error of the data
// given, not of the reading.
void OutputFile::require_hessian(bool found, std::string_view marker) {
  if (!found)
    refuse("no line with \"" + std::string(marker) +
         "\": the file holds no frequency calculation (a run without its frequency task, or one cut before its "
         "Hessian); each state needs the output of a frequency calculation");
}

// The search starts from the unit's present position and after goes into the message alone, so
// call this once the unit stands past the part that after names. It moves the unit and replaces
// line_.
void OutputFile::require_closing_line(std::string_view marker, std::string_view after) {
  if (find(marker))
    return;
  fail("the file is incomplete: no line with \"" + std::string(marker) + "\" after " + std::string(after) +
       ", which its program writes when it has finished (is the file cut?)");
}

void OutputFile::rewind() { rt::rewind(unit_); }

void OutputFile::step_back() { rt::backspace(unit_); }

bool OutputFile::read_line() { return rt::read_line(unit_, line_, line_length); }

void OutputFile::next_line() {
  if (!read_line()) fail("the file ends after its line " + std::to_string(line_number()) + " (is the file cut?)");
}

// Afterwards line_ holds the last line skipped; with n of zero or less nothing is read and line_
// stays as it was.
void OutputFile::skip_lines(int n) {
  for (int k = 0; k < n; ++k) next_line();
}

// Reads from *text, or from the unit when text is null. With skipped = 2, the words "C 1 0.5 0.7"
// give two numeric receivers 0.5 and 0.7.
void OutputFile::read_words(const std::string* text, int skipped, std::initializer_list<rt::InputItem> receivers,
                            bool from_file) {
  rt::ListReader reader = text != nullptr ? rt::ListReader(std::string_view(*text)) : rt::ListReader(unit_);
  rt::ListStatement statement = reader.statement(false);
  std::string passed_over(line_length, ' ');
  // The words passed over are read as characters, so they need not be numbers.
  for (int k = 0; k < skipped; ++k) statement >> rt::chars(passed_over, line_length);
  for (const rt::InputItem& receiver : receivers) statement >> receiver;
  const int status = statement.finish();
  // Words that run out in a last line without a line end: the file is cut.
  if (status == rt::iostat_end && from_file) rt::require_uncut_last_line(unit_, rt::past_line_end);
  if (status == rt::iostat_end)
    fail(text != nullptr ? "too few words in \"" + std::string(rt::trim(*text)) + "\"" : "the file ends early");
  if (status != rt::iostat_ok) fail(statement.message());
  // A read that succeeded is checked too: a number cut short, 12.3 left of 12.345, still reads as
  // a number.
  if (from_file) rt::require_uncut_last_line(unit_);
}

void OutputFile::require_uncut_line(std::size_t columns) const { rt::require_uncut_last_line(unit_, columns); }

std::string OutputFile::line_in_columns() const { return rt::last_line_in_columns(unit_); }

std::string_view OutputFile::text_ahead_as_written() const { return rt::text_ahead_as_written(unit_); }

void OutputFile::skip_ahead(std::size_t count) { rt::skip_ahead(unit_, count); }

void OutputFile::check_fields(int status, const std::string& message, std::string_view note) const {
  if (status == rt::iostat_ok) {
    // No number from a last line that ends the file on a character that is
    // not a blank, without a line end: the file may be cut in that number.
    rt::require_uncut_last_line(unit_);
    return;
  }
  if (status == rt::iostat_end) {
    // The fields ran on past a last line without a line end: the file is cut.
    rt::require_uncut_last_line(unit_, rt::past_line_end);
    fail("the file ends early");
  }
  fail(note.empty() ? message : message + " (" + std::string(note) + ")");
}

void OutputFile::read_block_matrix(int n, rt::View<double, 2> a, int m, std::string_view what) {
  file::read_block_data(unit_, n, a, m, message(what));
}

// Words count from 1: n = 3 passes over two words and reads the third. The result is not trimmed.
std::string OutputFile::word_of_line(int n) {
  std::string word(line_length, ' ');
  read_from_line(n - 1, rt::chars(word, line_length));
  return word;
}

// A text that already begins with the quoted file name is not given the name a second time.
std::string OutputFile::message(std::string_view what) const {
  const std::string file = rt::quoted(name_);
  if (what.starts_with(file)) return "the " + quantity_ + " of " + std::string(what);
  return "the " + quantity_ + " of " + file + ": " + std::string(what);
}

void OutputFile::fail(std::string_view what) const { rt::runtime_error(message(what)); }

void OutputFile::refuse(std::string_view what) const { rt::data_error(message(what)); }

std::string first_word(std::string_view text) {
  std::string word(line_length, ' ');
  rt::ListReader reader(text);
  // A failed read, as from a text without a word, gives a line of blanks instead of an error, so
  // the caller has to test for blanks.
  if (reader.read_status(rt::chars(word, line_length)) != rt::iostat_ok) return std::string(line_length, ' ');
  return word;
}

}  // namespace lib::qm
