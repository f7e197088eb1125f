// List-directed input: the free-form "read(unit, *) a, b, c" of the programs'
// input files, with gfortran 12 as the reference for every corner.
//
// Values are separated by blanks, commas (a semicolon counts as a comma, as it
// does in gfortran 12) and line ends. "r*value" repeats a value, "r*" and two
// commas in a row are null values that leave their receivers as they were,
// and "/" ends the read leaving every remaining receiver unchanged. A read
// from a unit runs on into the following lines while receivers remain and
// always consumes whole lines: afterwards the unit stands after the last line
// it used. A read from a text (an internal file) that runs out of values is an
// end of file.
//
// Every read comes in two forms: read() ends the program with a run-time
// error (exit 2) naming the unit or file and the offending item, and
// read_status() returns an iostat-like status instead (iostat_ok, iostat_end,
// or iostat_error) and keeps the message for message().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rt/array.hpp"

namespace rt {

inline constexpr int iostat_ok = 0;
inline constexpr int iostat_end = -1;
inline constexpr int iostat_error = 1;

// One receiver of a read: a variable, or every element of an array in storage
// (column-major) order. Receivers are built implicitly from int, long, double
// and bool variables, from rt::Array and rt::View of those types and from
// std::span; text receivers carry their declared length and come from
// rt::chars().
class InputItem {
public:
  enum class Type { int32, int64, real64, logical, text };

  InputItem(int& v) : InputItem(Type::int32, &v, sizeof v) {}
  InputItem(long& v) : InputItem(Type::int64, &v, sizeof v) {}
  InputItem(double& v) : InputItem(Type::real64, &v, sizeof v) {}
  InputItem(bool& v) : InputItem(Type::logical, &v, sizeof v) {}

  template <class T>
    requires(!std::is_same_v<T, std::string>)
  InputItem(std::span<T> s) : InputItem(type_of<T>(), s.data(), sizeof(T), s.size()) {}

  template <class T, int R>
    requires(!std::is_same_v<T, std::string>)
  InputItem(Array<T, R>& a) : InputItem(type_of<T>(), a.data(), sizeof(T), a.view().size()) {}

  template <class T, int R>
    requires(!std::is_same_v<T, std::string>)
  InputItem(const View<T, R>& v) : InputItem(type_of<T>(), v.data(), sizeof(T), 0) {
    set_view(v);
  }

  // Text receivers; see rt::chars().
  static InputItem text(std::string* first, std::size_t count, std::size_t len) {
    InputItem it(Type::text, first, sizeof(std::string), count);
    it.len_ = len;
    return it;
  }
  template <int R>
  static InputItem text(const View<std::string, R>& v, std::size_t len) {
    InputItem it(Type::text, v.data(), sizeof(std::string), 0);
    it.set_view(v);
    it.len_ = len;
    return it;
  }

  Type type() const { return type_; }
  std::size_t count() const { return offsets_.empty() ? count_ : offsets_.size(); }
  // Declared length of a text receiver.
  std::size_t length() const { return len_; }
  // The k-th element (0-based, storage order).
  void* element(std::size_t k) const {
    const std::ptrdiff_t off = offsets_.empty() ? static_cast<std::ptrdiff_t>(k) : offsets_[k];
    return static_cast<char*>(base_) + off * static_cast<std::ptrdiff_t>(size_);
  }

private:
  InputItem(Type type, void* base, std::size_t size, std::size_t count = 1)
      : type_(type), base_(base), size_(size), count_(count) {}

  template <class T>
  static constexpr Type type_of() {
    if constexpr (std::is_same_v<T, int>) return Type::int32;
    else if constexpr (std::is_same_v<T, long>) return Type::int64;
    else if constexpr (std::is_same_v<T, double>) return Type::real64;
    else if constexpr (std::is_same_v<T, bool>) return Type::logical;
    else static_assert(sizeof(T) == 0, "receivers are int, long, double, bool or text");
  }

  template <class T, int R>
  void set_view(const View<T, R>& v) {
    // A view may skip elements; it becomes a list of offsets from its first
    // element so that a read fills exactly what the view sees.
    offsets_.reserve(static_cast<std::size_t>(v.size()));
    v.for_each_offset([&](index_t off) { offsets_.push_back(off); });
    if (offsets_.empty()) count_ = 0;
  }

  Type type_;
  void* base_;
  std::size_t size_;
  std::size_t count_;
  std::size_t len_ = 0;
  std::vector<std::ptrdiff_t> offsets_;
};

// A text receiver of declared length len: the value read is cut or padded
// with blanks to len characters.
inline InputItem chars(std::string& s, std::size_t len) { return InputItem::text(&s, 1, len); }
template <int R>
InputItem chars(Array<std::string, R>& a, std::size_t len) {
  return InputItem::text(a.view(), len);
}
template <int R>
InputItem chars(const View<std::string, R>& v, std::size_t len) {
  return InputItem::text(v, len);
}
inline InputItem chars(std::span<std::string> s, std::size_t len) {
  return InputItem::text(s.data(), s.size(), len);
}

namespace detail {

// Where records come from: a unit, the lines of an internal file, or (a
// piece of) the line a unit read last, which a reader looked at before it
// reads its fields.
class RecordSource {
public:
  explicit RecordSource(int unit) : unit_(unit) {}
  explicit RecordSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // The unit's last line (as its columns show) from its character
  // first_column on; one record, read as an internal file is, named in
  // messages by the unit's file and line.
  RecordSource(int unit, std::string_view line, std::size_t first_column)
      : unit_(unit),
        lines_{std::string(line.substr(std::min(first_column, line.size())))},
        first_column_(first_column),
        line_length_(line.size()),
        piece_of_line_(true),
        line_blank_(line.find_first_not_of(" \t") == std::string_view::npos) {}

  // The next record; false at the end.
  bool next(std::string& record);
  // The same, as its columns show: a line of a unit as
  // read_record_in_columns gives it, and the tabs of a text expanded to
  // their columns.
  bool next_in_columns(std::string& record);
  bool external() const { return unit_ >= 0 && !piece_of_line_; }
  // Why the records ran out inside what a read asked for, when the last line
  // of the unit's file ends it without a line end: the file is cut there
  // (cut_fields_message of units.hpp); empty otherwise.
  std::string cut_inside_last_line(std::size_t columns) const;
  // Why a row read by fixed columns, the last record, whose fields reach
  // columns characters into it while it holds length, must not be used
  // (short_row_message of units.hpp); empty when it holds them.
  std::string short_row(std::size_t length, std::size_t columns) const;
  // Rewinds an internal file (each read of one starts at its beginning);
  // nothing for a unit.
  void restart() { next_line_ = 0; }
  // "'a.inp', line 7" (the line last read) or "internal text", for messages.
  std::string where() const;
  std::string describe() const { return where(); }
  // The same for a line lines_back lines before the last one read (a read
  // that looked ahead names the line its fault stands on).
  std::string where(std::size_t lines_back) const;
  // Where the record's first character stands in its line (0 but for a
  // piece of a line).
  std::size_t first_column() const { return first_column_; }
  // Whether the line the record is read from is blank: the record itself,
  // or the whole line that a piece is taken from.
  bool line_blank(const std::string& record) const {
    return piece_of_line_ ? line_blank_ : record.find_first_not_of(" \t") == std::string::npos;
  }

private:
  int unit_ = -1;
  std::vector<std::string> lines_;
  std::size_t next_line_ = 0;
  std::size_t first_column_ = 0;
  std::size_t line_length_ = 0;  // of the whole line, for a piece of one
  bool piece_of_line_ = false;
  bool line_blank_ = false;      // the whole line, for a piece of one
};

// Outcome of turning the text of one value into a number.
enum class Conversion { ok, bad, overflow };

// List-directed value syntax (also used by the namelist reader).
Conversion list_integer(std::string_view token, std::int64_t& value);
Conversion list_real(std::string_view token, double& value);
Conversion list_logical(std::string_view token, bool& value);

// Decimal text (already checked) to the nearest double, with overflow to
// infinity and underflow to zero or a subnormal, as gfortran reads them.
double decimal_to_double(const std::string& text);

// Describes a receiver type in messages ("integer", "real", ...).
const char* type_name(InputItem::Type type);

}  // namespace detail

// A word that is one real number as list-directed input writes it, whole
// ("2.74", "-1d-3", "Infinity"): false for any other word, among them
// "2,74", "2;74" and "2/74", which a read would take as 2 (the separator
// ends the value there) without a word.
bool read_real_word(std::string_view word, double& value);

// One list-directed read statement, for io lists whose later receivers depend
// on earlier values ("read(u, *) n, (x(i), i = 1, n)"): get one from
// ListReader::statement(), feed the receivers one at a time with item() or >>,
// then call finish(). ListReader::read() does all this in one call.
class ListStatement {
public:
  // When stop_on_error is false, failures are kept in status() and message()
  // and later items are skipped.
  ListStatement(detail::RecordSource& source, bool stop_on_error);
  ListStatement(const ListStatement&) = delete;
  ListStatement& operator=(const ListStatement&) = delete;

  ListStatement& item(const InputItem& receiver);
  ListStatement& operator>>(const InputItem& receiver) { return item(receiver); }
  // Ends the statement; a statement without items still consumes a record.
  // Returns the status.
  int finish();

  int status() const { return status_; }
  const std::string& message() const { return message_; }

private:
  struct Value {
    bool null = true;
    bool quoted = false;
    std::string text;
  };
  enum class Next { value, slash, failed };

  bool start();
  bool next_record();
  Next next_value(Value& v);
  bool read_quoted(char quote, std::string& out);
  void store(const InputItem& receiver, std::size_t k, const Value& v);
  void fail(int status, const std::string& what);

  detail::RecordSource& source_;
  bool stop_on_error_;
  bool started_ = false;
  std::string record_;
  std::size_t pos_ = 0;
  bool separator_pending_ = false;  // a value was read; a separator comes next
  bool slash_ = false;
  long repeat_left_ = 0;
  Value repeat_value_;
  long item_number_ = 0;
  int status_ = iostat_ok;
  std::string message_;
};

// List-directed reads from a unit or from a text.
class ListReader {
public:
  // Reads from an open unit (5 is standard input).
  explicit ListReader(int unit) : source_(unit) {}
  // Reads from a text, an internal file of one record; each read starts at
  // its beginning.
  explicit ListReader(std::string_view text) : source_(std::vector<std::string>{std::string(text)}) {}
  // An internal file of several records.
  explicit ListReader(std::vector<std::string> records) : source_(std::move(records)) {}

  // One read statement; any failure is a run-time error (exit 2).
  template <class... Items>
  void read(Items&&... receivers) {
    run(true, {InputItem(std::forward<Items>(receivers))...});
  }
  // The same, returning iostat_ok, iostat_end or iostat_error.
  template <class... Items>
  int read_status(Items&&... receivers) {
    return run(false, {InputItem(std::forward<Items>(receivers))...});
  }
  // The message of the last failed read_status().
  const std::string& message() const { return message_; }

  // A statement to be fed item by item.
  ListStatement statement(bool stop_on_error = true) {
    source_.restart();
    return ListStatement(source_, stop_on_error);
  }

private:
  int run(bool stop_on_error, std::initializer_list<InputItem> receivers);

  detail::RecordSource source_;
  std::string message_;
};

// Shorthands for one statement.
template <class... Items>
void read_list(int unit, Items&&... receivers) {
  ListReader(unit).read(std::forward<Items>(receivers)...);
}
template <class... Items>
void read_list(std::string_view text, Items&&... receivers) {
  ListReader(text).read(std::forward<Items>(receivers)...);
}

}  // namespace rt
