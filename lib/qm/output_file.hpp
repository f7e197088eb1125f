// One quantum-chemistry output file as a reader sees it: the unit it is open
// on, the 200-character line buffer that the searches fill, and the reads of
// words and rows that the layouts are written in.
//
// Every failure that ends the program names the quantity the reader was
// after and the file, once, so that a user with two states and a coupling
// file knows which file to look at ("the force constants of 'x.out', line
// 1937, columns 30 to 38: ...").
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "qm/jobs.hpp"
#include "rt/array.hpp"
#include "rt/fixed_input.hpp"
#include "rt/labelled_table.hpp"
#include "rt/list_input.hpp"

namespace lib::qm {

// Lines are read into this many characters; a longer line is cut.
inline constexpr std::size_t line_length = 200;

class OutputFile {
public:
  // Opens fname read-only on a unit from get_free_fid, every tab of the file
  // read as a blank. A file that cannot be opened ends the program with a
  // run-time error, unless may_be_missing is set: then opened() is false and
  // nothing else may be called.
  OutputFile(std::string_view fname, std::string_view quantity, bool may_be_missing = false);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool opened() const { return unit_ >= 0; }
  int unit() const { return unit_; }
  const std::string& name() const { return name_; }
  // The last line a search or read_line() left, 200 characters.
  const std::string& line() const { return line_; }
  // The number of that line in the file (counted from 1), for messages.
  int line_number() const;
  // What the reads that follow take from the file, as their messages name it.
  void now_reading(std::string_view quantity) { quantity_ = quantity; }
  // From now on only the job of the file that a state is read from (the
  // last frequency job, qm::read_state_job) is read: rewinds and searches
  // for the last line go to its first line and look no further than its last.
  // A file whose state cannot be told is refused.
  void read_state_job(const JobLayout& layout) { qm::read_state_job(unit_, layout, name_); }

  // Searches from the current position; the file stands after the line found.
  // find: the marker anywhere in the line. find_in_columns: characters first
  // to last of the line equal the marker. find_blank_free: the marker occurs
  // once blanks are removed from both.
  bool find(std::string_view marker);
  bool find_in_columns(int first, int last, std::string_view marker);
  bool find_blank_free(std::string_view marker);
  // The last matching line of the whole file.
  bool find_last(std::string_view marker);
  bool find_last_blank_free(std::string_view marker);
  // The next non-blank line whose word 1 is digits only / begins with a letter.
  bool find_digits_line();
  bool find_letter_line();
  // Backwards: the line the next read would return, then the lines above it
  // in turn, up to line 1. False once line 1 has been tested (or at the end of
  // the file); the position is then of no use until a rewind.
  bool find_backward(std::string_view marker);

  // A search the layout cannot do without: a missing marker ends the program
  // with a message naming the marker, the quantity and the file.
  void require(bool found, std::string_view marker);
  // The same for the heading of the Hessian: a file without it holds no
  // frequency calculation (a run without its frequency task, or one cut
  // before it), and the message says so (exit 1, as every
  // format's file without a Hessian).
  void require_hessian(bool found, std::string_view marker);

  void rewind();
  // Steps back one line so that the line just found is read again.
  void step_back();
  // Reads the next line into the buffer; false at the end of the file, the
  // buffer then unchanged.
  bool read_line();
  // The same, where the layout needs the line: the end of the file ends the
  // program.
  void next_line();
  void skip_lines(int n);

  // One list-directed read from the unit (a row): passes over skipped words,
  // then fills the receivers, running on into the following lines when the
  // row is short. The rest of the last line used is dropped.
  //
  // No read from the file takes a value from a last line that ends the file
  // without a line end (rt::require_uncut_last_line): the file is cut there,
  // and so may be the number.
  template <class... Items>
  void read_row(int skipped, Items&&... receivers) {
    read_words(nullptr, skipped, {rt::InputItem(std::forward<Items>(receivers))...}, true);
  }
  // The same from the line in the buffer alone.
  template <class... Items>
  void read_from_line(int skipped, Items&&... receivers) {
    read_words(&line_, skipped, {rt::InputItem(std::forward<Items>(receivers))...}, true);
  }
  // The same from a piece of a line (of the buffer, or any other text).
  template <class... Items>
  void read_from_text(std::string_view text, int skipped, Items&&... receivers) {
    const std::string piece(text);
    read_words(&piece, skipped, {rt::InputItem(std::forward<Items>(receivers))...}, in_buffer(text));
  }
  // Ends the program when the line in the buffer is a last line that the
  // end of the file cuts (rt::require_uncut_last_line), for a layout that
  // parses the buffer itself; columns is how far into the line what it took
  // reaches (rt::past_line_end: the line ran out of words).
  void require_uncut_line(std::size_t columns = 0) const;

  // Word n (from 1) of the line in the buffer, 200 characters; a line with
  // fewer words ends the program.
  std::string word_of_line(int n);

  // One formatted read of the next line(s) from the unit, a row of a table
  // (rt::FixedReader::read_row): the line as its columns show, every field
  // the format reads standing inside it, no blank line and no number cut
  // through by a shifted column.
  // Returns what the line holds after the fields read (without its blanks).
  template <class... Items>
  std::string read_fields(const rt::ReadFormat& format, Items&&... receivers) {
    return read_fields_noted("", format, std::forward<Items>(receivers)...);
  }
  // The same, note added to the message of a row that is refused: what the
  // layout knows beyond the row (the line that set how many values a row
  // holds, say).
  template <class... Items>
  std::string read_fields_noted(std::string_view note, const rt::ReadFormat& format, Items&&... receivers) {
    rt::FixedReader reader(unit_);
    const int status = reader.read_row_status(format, std::forward<Items>(receivers)...);
    check_fields(status, reader.message(), note);
    return reader.text_beyond_fields();
  }
  // The rest of the file from the current position as the file holds it
  // (rt::text_ahead_as_written), for a layout that looks over its lines
  // before it reads them.
  std::string_view text_ahead_as_written() const;
  // Moves the file count characters on in text_ahead_as_written, passing
  // the lines there (rt::skip_ahead): after values taken from that text.
  void skip_ahead(std::size_t count);
  // The line in the buffer as its columns show: as the file holds it, each
  // tab expanded to the next multiple of 8 columns (the buffer reads a tab
  // as one blank, which moves every column after it).
  std::string line_in_columns() const;
  // The same read from that line (from its character first_column on)
  // instead of the next one: a row that the layout looked at first. A
  // refusal names the row of the table it is ("the row of atom 1, Z of the
  // force constant matrix") after the line and the columns.
  template <class... Items>
  void read_fields_of_line(const std::string& columns, std::size_t first_column, const rt::LabelledTable& row,
                           const rt::ReadFormat& format, Items&&... receivers) {
    rt::FixedReader reader(unit_, columns, first_column);
    const int status = reader.read_row_status(format, std::forward<Items>(receivers)...);
    check_fields(status, reader.message(),
                 status == rt::iostat_ok ? std::string() : row.row_name() + " of " + row.table());
  }

  // A file that its program always ends with a closing line (Turbomole's
  // "<program> : all done") is whole only when that line follows what was
  // read: from the current position on, a line must hold marker, else the
  // file is incomplete (a run-time error naming it and what came before).
  void require_closing_line(std::string_view marker, std::string_view after);

  // An n x n matrix printed in blocks of m columns, each block a line of
  // column numbers and n rows "label values", from the current position
  // (file::read_block_data). A failure names the file, what (the matrix and
  // where it begins), the block and the row.
  void read_block_matrix(int n, rt::View<double, 2> a, int m, std::string_view what);

  // A table of the file read as words, row by row from the next line on,
  // each row checked against its layout (rt::LabelledTable); what names
  // the table in messages.
  rt::LabelledTable table(std::string what) const { return rt::LabelledTable(unit_, std::move(what)); }

  // Ends the program with a run-time error about this file.
  [[noreturn]] void fail(std::string_view what) const;
  // Ends the program refusing this file as unusable data (exit 1): it was
  // read, but holds nothing the run can use (no Hessian). "Error: " and the
  // message on standard error, as fail() writes it.
  [[noreturn]] void refuse(std::string_view what) const;
  // A message about this file: what is read and the file, then what; a
  // what that begins with the file's place ("'x.out', line 7: ...") gets
  // what is read put before it, so that the file is named once.
  std::string message(std::string_view what) const;

private:
  // From the unit when text is null, else from the text; from_file when the
  // text is (a piece of) the line last read from the file.
  void read_words(const std::string* text, int skipped, std::initializer_list<rt::InputItem> receivers,
                  bool from_file);
  // Ends the program unless a formatted read of a row succeeded; the note
  // follows the read's message.
  void check_fields(int status, const std::string& message, std::string_view note) const;
  // Whether text lies in the line buffer.
  bool in_buffer(std::string_view text) const {
    return text.data() >= line_.data() && text.data() <= line_.data() + line_.size();
  }

  int unit_ = -1;
  std::string name_;
  std::string quantity_;
  std::string line_;
};

// Word 1 of a text as free-format reading takes it (at most 200 characters;
// blank when the text holds no word).
std::string first_word(std::string_view text);

}  // namespace lib::qm
