/*
 * Reads values from text as a list-directed read does: records come from a unit or from lines in
 * memory, are cut into values at blanks, tabs, commas, semicolons and slashes, and are converted
 * to the type of the receiver. A run builds one statement, hands it the receivers in order and
 * then finishes it. Each receiver element pulls one value from the scanner, which moves on to
 * further records as needed, and stores it. The position in the record, the pending repeat count,
 * a seen slash and the status live in the statement, so the order of the receivers is the order of
 * the data.
 */
#include "rt/list_input.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace rt {

namespace detail {

// False means that the records have run out. For text in memory next_line_ moves past the line
// handed out, so each line is taken once.
bool RecordSource::next(std::string& record) {
  if (external()) return read_record(unit_, record);
  if (next_line_ >= lines_.size()) return false;
  record = lines_[next_line_++];
  return true;
}

bool RecordSource::next_in_columns(std::string& record) {
  if (external()) return read_record_in_columns(unit_, record);
  if (next_line_ >= lines_.size()) return false;
  const std::string& line = lines_[next_line_++];
  // Column positions count characters, so a tab has to be expanded before fields are cut.
  // first_column_ goes along because this text may start part-way into its line.
  if (line.find('\t') == std::string::npos)
    record = line;
  else
    record = expand_tabs(line, first_column_);
  return true;
}

std::string RecordSource::cut_inside_last_line(std::size_t columns) const {
  // Text without a unit has no last line in a file to describe, so the message is empty.
  // past_line_end is a marker and not a column, hence it is passed on unshifted.
  if (unit_ < 0) return std::string();
  return cut_fields_message(unit_, columns == past_line_end ? columns : first_column_ + columns);
}

std::string RecordSource::short_row(std::size_t length, std::size_t columns) const {
  // An empty result means the row is long enough. For a piece of a line both columns are shifted
  // to count from the start of the whole line: with first_column_ 10, length 5 and columns 20, the
  // message gets 15 and 30, the first capped at line_length_.
  if (length >= columns) return std::string();
  if (piece_of_line_)
    return short_row_message(unit_, std::min(first_column_ + length, line_length_), first_column_ + columns);
  if (unit_ >= 0) return short_row_message(unit_, length, columns);
  return "internal text: the row ends after " + std::to_string(length) +
         " characters, but the fields read from it reach column " + std::to_string(columns);
}

std::string RecordSource::where() const { return where(0); }

// The line number goes back by lines_back, so 12 and 2 give 10. A piece of a line keeps the
// current line, and so does a lines_back that would reach zero or wrap the unsigned difference.
std::string RecordSource::where(std::size_t lines_back) const {
  if (unit_ < 0) return "internal text";
  const std::string path = unit_path(unit_);
  const std::size_t line = line_position(unit_);
  return (path.empty() ? "unit " + std::to_string(unit_) : "'" + path + "'") + ", line " +
         std::to_string(piece_of_line_ || lines_back >= line ? line : line - lines_back);
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The cast to unsigned char is needed because std::tolower is undefined for a negative char.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Infinity and NaN as gfortran spells them on input ("inf", "infinity",
// "nan", "nan(...)"), after an optional sign.
bool special_real(std::string_view body, bool negative, double& value) {
  const std::string s = to_lower(body);
  if (s == "inf" || s == "infinity") {
    value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  // The sign is dropped for NaN. The shortest form with parentheses is "nan()", five characters,
  // which also keeps "nan(" from passing.
  if (s == "nan" || (s.size() >= 5 && s.compare(0, 4, "nan(") == 0 && s.back() == ')')) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  return false;
}

}  // namespace

// Takes an optional sign and then digits up to the end of the token; value is written only when
// the result is ok.
Conversion list_integer(std::string_view token, std::int64_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i == token.size()) return Conversion::bad;
  // Magnitudes up to 2^63 fit, so that the most negative value is readable.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < token.size(); ++i) {
    if (!is_digit(token[i])) return Conversion::bad;
    const auto d = static_cast<std::uint64_t>(token[i] - '0');
    // Tests before multiplying, so that the unsigned product cannot wrap. For a positive number
    // ending in 8 the bound is (9223372036854775807 - 8) / 10 = 922337203685477579, so
    // 9223372036854775808 overflows, while the negative limit, one larger, lets it through. The
    // loop runs on after an overflow so that a later stray character still makes the token bad.
    if (magnitude > (limit - d) / 10) overflow = true;
    else magnitude = magnitude * 10 + d;
  }
  if (overflow) return Conversion::overflow;
  // The negation is done on the unsigned magnitude, since 2^63 has no positive signed counterpart
  // to negate.
  value = negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
  return Conversion::ok;
}

// Rewrites the token into a spelling strtod understands and converts that: "1.5D3" becomes "1.5e3"
// and "1.5-3" becomes "1.5e-3". Checking every character here keeps out forms strtod would take by
// itself, such as hexadecimal, or a valid start followed by other text.
Conversion list_real(std::string_view token, double& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (special_real(token.substr(i), negative, value)) return Conversion::ok;

  std::string text = negative ? "-" : "";
  std::size_t digits = 0;
  for (; i < token.size() && is_digit(token[i]); ++i, ++digits) text += token[i];
  if (i < token.size() && token[i] == '.') {
    text += token[i++];
    for (; i < token.size() && is_digit(token[i]); ++i, ++digits) text += token[i];
  }
  // A digit on either side of the point is enough, so "5." and ".5" pass, while "." or a sign
  // alone does not.
  if (digits == 0) return Conversion::bad;
  if (i < token.size()) {
    // The exponent: a letter E, D or Q with an optional sign, or a sign alone.
    const char c = lower(token[i]);
    if (c == 'e' || c == 'd' || c == 'q') ++i;
    else if (c != '+' && c != '-') return Conversion::bad;
    text += 'e';
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) text += token[i++];
    std::size_t exponent_digits = 0;
    for (; i < token.size() && is_digit(token[i]); ++i, ++exponent_digits) text += token[i];
    // An exponent letter without digits, or anything left after the digits, makes the whole token
    // bad.
    if (exponent_digits == 0 || i != token.size()) return Conversion::bad;
  }
  value = decimal_to_double(text);
  return Conversion::ok;
}

Conversion list_logical(std::string_view token, bool& value) {
  // An optional period, then T or F; whatever follows up to the separator is
  // ignored, so ".true.", "t" and "tx" all read as true.
  std::size_t i = (!token.empty() && token[0] == '.') ? 1 : 0;
  // An empty token or a lone period has no letter to look at.
  if (i >= token.size()) return Conversion::bad;
  const char c = lower(token[i]);
  if (c != 't' && c != 'f') return Conversion::bad;
  value = c == 't';
  return Conversion::ok;
}

double decimal_to_double(const std::string& text) {
  // strtod rounds correctly, gives infinity past the largest double and zero
  // or a subnormal below the smallest, which is what gfortran yields; the
  // programs never change the C locale, so the decimal point is a period.
  return std::strtod(text.c_str(), nullptr);
}

const char* type_name(InputItem::Type type) {
  switch (type) {
    case InputItem::Type::int32:
    case InputItem::Type::int64:
      return "integer";
    case InputItem::Type::real64:
      return "real";
    case InputItem::Type::logical:
      return "logical";
    case InputItem::Type::text:
      return "character";
  }
  return "?";
}

}  // namespace detail

// A magnitude too large for a double still counts as a number: "1e999" gives infinity and true.
bool read_real_word(std::string_view word, double& value) {
  return detail::list_real(word, value) == detail::Conversion::ok;
}

namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }
// A slash ends an unquoted value too, so "a/b" yields "a" and the slash then ends the list.
bool ends_value(char c) { return is_blank_char(c) || c == ',' || c == ';' || c == '/'; }

}  // namespace

ListStatement::ListStatement(detail::RecordSource& source, bool stop_on_error)
    : source_(source), stop_on_error_(stop_on_error) {}

// Records the failure before the choice to stop, so that without stop_on_error_ the caller can
// read status and message. The later steps test status_ to do nothing more.
void ListStatement::fail(int status, const std::string& what) {
  status_ = status;
  message_ = "list-directed read from " + source_.describe() + ": " + what;
  if (stop_on_error_) runtime_error(message_);
}

bool ListStatement::next_record() {
  pos_ = 0;
  return source_.next(record_);
}

bool ListStatement::start() {
  if (started_) return true;
  started_ = true;
  if (!next_record()) {
    fail(iostat_end, "end of file");
    return false;
  }
  return true;
}

// Appends the quoted text to out, reading further records while the quote stays open. False means
// that other text follows the closing quote directly, as in 'ab'c; pos_ then stands at that text,
// where the caller's message picks it up.
bool ListStatement::read_quoted(char quote_char, std::string& out) {
  // pos_ is just past the opening quote. A doubled quote stands for one; a
  // line end inside the quotes adds nothing, the text goes on in the next line.
  for (;;) {
    if (pos_ >= record_.size()) {
      if (!next_record()) return true;  // the data ran out: take what there is
      continue;
    }
    const char c = record_[pos_++];
    if (c != quote_char) {
      out += c;
    } else if (pos_ < record_.size() && record_[pos_] == quote_char) {
      out += c;
      ++pos_;
    } else {
      return pos_ >= record_.size() || ends_value(record_[pos_]);
    }
  }
}

// Gives the next value, a null value, a slash or a failure. Copies left from a repeat count come
// first, even before a slash already seen. A record end counts as a blank, and separator_pending_
// survives it, so a comma at the start of the next line still closes the value before it.
ListStatement::Next ListStatement::next_value(Value& v) {
  if (repeat_left_ > 0) {
    --repeat_left_;
    v = repeat_value_;
    return Next::value;
  }
  if (slash_) return Next::slash;

  for (;;) {
    if (pos_ >= record_.size()) {
      if (!next_record()) {
        // A last line without a line end that ran out of values is cut.
        const std::string cut = source_.cut_inside_last_line(past_line_end);
        fail(iostat_end,
             "end of file while reading item " + std::to_string(item_number_) + (cut.empty() ? "" : ": " + cut));
        return Next::failed;
      }
      continue;
    }
    const char c = record_[pos_];
    if (is_blank_char(c)) {
      ++pos_;
    } else if (c == ',' || c == ';') {
      ++pos_;
      // The first comma after a value merely closes it, and each further one stands for a null
      // value: "1,,3" gives 1, null, 3.
      if (separator_pending_) {
        separator_pending_ = false;
      } else {
        v = Value{};  // a comma with no value before it: a null value
        return Next::value;
      }
    } else if (c == '/') {
      ++pos_;
      slash_ = true;
      return Next::slash;
    } else {
      break;
    }
  }

  separator_pending_ = true;
  const std::size_t start = pos_;

  // "r*value" or "r*": a repeat count.
  std::size_t p = pos_;
  while (p < record_.size() && record_[p] >= '0' && record_[p] <= '9') ++p;
  long repeat = 1;
  if (p > pos_ && p < record_.size() && record_[p] == '*') {
    std::int64_t r = 0;
    const std::string_view digits(record_.data() + pos_, p - pos_);
    // The bound of an int keeps the later cast to long in range whatever the width of long.
    if (detail::list_integer(digits, r) != detail::Conversion::ok || r > std::numeric_limits<int>::max()) {
      fail(iostat_error, "bad repeat count " + rt::quoted(digits) + " for item " + std::to_string(item_number_));
      return Next::failed;
    }
    if (r == 0) {
      fail(iostat_error, "zero repeat count for item " + std::to_string(item_number_));
      return Next::failed;
    }
    repeat = static_cast<long>(r);
    pos_ = p + 1;
  }

  v = Value{};
  // True only after "r*", since without a count the scan above stopped on a character that begins
  // a value. This test also guards the read of record_[pos_] below.
  if (pos_ != start) {
    // After "r*", a separator or the line end means r null values.
    if (pos_ >= record_.size() || ends_value(record_[pos_])) {
      repeat_value_ = v;
      repeat_left_ = repeat - 1;
      return Next::value;
    }
  }

  v.null = false;
  const char c = record_[pos_];
  if (c == '\'' || c == '"') {
    ++pos_;
    v.quoted = true;
    if (!read_quoted(c, v.text)) {
      const std::size_t end = record_.find_first_of(" \t,;/", pos_);
      fail(iostat_error, "text after the closing quote of " +
                             rt::quoted(c + v.text + c + record_.substr(pos_, end == std::string::npos ? end : end - pos_)) +
                             " for item " + std::to_string(item_number_));
      return Next::failed;
    }
  } else {
    const std::size_t begin = pos_;
    while (pos_ < record_.size() && !ends_value(record_[pos_])) ++pos_;
    v.text.assign(record_, begin, pos_ - begin);
  }
  repeat_value_ = v;
  // This call hands out one copy itself: "3*1.5" returns 1.5 and leaves 2 for the next calls,
  // which may belong to another receiver.
  repeat_left_ = repeat - 1;
  return Next::value;
}

void ListStatement::store(const InputItem& receiver, std::size_t k, const Value& v) {
  // A null value leaves the receiver's element as it was.
  if (v.null) return;
  using Type = InputItem::Type;
  const Type type = receiver.type();
  const std::string item = " for item " + std::to_string(item_number_);
  const std::string shown = v.quoted ? "quoted text " + rt::quoted(v.text) : rt::quoted(v.text);
  if (type == Type::text) {
    *static_cast<std::string*>(receiver.element(k)) = fit(v.text, receiver.length());
    return;
  }
  // Quotes mark character data, so '5' in quotes is refused for a number or a logical.
  if (v.quoted) {
    fail(iostat_error, std::string("bad ") + detail::type_name(type) + " value " + shown + item);
    return;
  }
  detail::Conversion c = detail::Conversion::bad;
  switch (type) {
    case Type::int32:
    case Type::int64: {
      std::int64_t n = 0;
      c = detail::list_integer(v.text, n);
      // Every integer is converted in 64 bits first, so 3000000000 is a valid number that is then
      // reported as an overflow for a 32-bit receiver instead of being cut down.
      if (c == detail::Conversion::ok && type == Type::int32 &&
          (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()))
        c = detail::Conversion::overflow;
      if (c == detail::Conversion::ok) {
        if (type == Type::int32) *static_cast<int*>(receiver.element(k)) = static_cast<int>(n);
        else *static_cast<long*>(receiver.element(k)) = static_cast<long>(n);
      }
      break;
    }
    case Type::real64: {
      double x = 0;
      c = detail::list_real(v.text, x);
      if (c == detail::Conversion::ok) *static_cast<double*>(receiver.element(k)) = x;
      break;
    }
    case Type::logical: {
      bool b = false;
      c = detail::list_logical(v.text, b);
      if (c == detail::Conversion::ok) *static_cast<bool*>(receiver.element(k)) = b;
      break;
    }
    case Type::text:
      break;
  }
  if (c == detail::Conversion::overflow) fail(iostat_error, "integer overflow in " + shown + item);
  else if (c == detail::Conversion::bad)
    fail(iostat_error, std::string("bad ") + detail::type_name(type) + " value " + shown + item);
}

// Elements filled before a failure keep their new values. A slash leaves the status ok, and later
// receivers meet it again through slash_ and stay unchanged as well.
ListStatement& ListStatement::item(const InputItem& receiver) {
  if (status_ != iostat_ok || !start()) return *this;
  for (std::size_t k = 0; k < receiver.count(); ++k) {
    ++item_number_;
    Value v;
    const Next n = next_value(v);
    if (n != Next::value) return *this;  // a slash leaves the rest unchanged
    store(receiver, k, v);
    if (status_ != iostat_ok) return *this;
  }
  return *this;
}

int ListStatement::finish() {
  // A statement without receivers still has to take one record, and to report the end of the file
  // if there is none.
  if (status_ == iostat_ok) start();
  return status_;
}

int ListReader::run(bool stop_on_error, std::initializer_list<InputItem> receivers) {
  source_.restart();
  // A new statement for each run keeps a leftover repeat count, slash or status of one run out of
  // the next.
  ListStatement statement(source_, stop_on_error);
  for (const InputItem& r : receivers) statement.item(r);
  const int status = statement.finish();
  message_ = statement.message();
  return status;
}

}  // namespace rt
