#include "rt/fixed_input.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>

#include "rt/labelled_table.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace rt {

namespace {

using Node = detail::FormatNode;
using Kind = detail::FormatNode::Kind;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
class FormatParser {
public:
  explicit FormatParser(std::string_view text) : s_(text) {}

  std::vector<Node> parse() {
    skip_blanks();
    if (i_ >= s_.size() || s_[i_] != '(') error("a format starts with '('");
    ++i_;
    std::vector<Node> nodes = list();
    ++i_;  // the closing parenthesis
    skip_blanks();
    if (i_ != s_.size()) error("text after the closing parenthesis");
    return nodes;
  }

private:
  [[noreturn]] void error(const std::string& what) const {
    runtime_error("bad format " + rt::quoted(s_) + ": " + what + " (at character " + std::to_string(i_ + 1) + ")");
  }

  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool at_digit() {
    skip_blanks();
    return i_ < s_.size() && is_digit(s_[i_]);
  }
  int number() {
    if (!at_digit()) error("a number is missing");
    long n = 0;
    while (i_ < s_.size() && is_digit(s_[i_])) {
      n = n * 10 + (s_[i_++] - '0');
      if (n > INT_MAX / 10) error("number too large");
    }
    return static_cast<int>(n);
  }
  bool accept(char c) {
    skip_blanks();
    if (i_ < s_.size() && upper(s_[i_]) == c) {
      ++i_;
      return true;
    }
    return false;
  }

  // Items up to (not including) the matching ')'.
  std::vector<Node> list() {
    std::vector<Node> out;
    for (;;) {
      skip_blanks();
      if (i_ >= s_.size()) error("a ')' is missing");
      if (s_[i_] == ')') return out;
      if (s_[i_] == ',') {
        ++i_;
        continue;
      }
      const std::size_t start = i_;
      bool negative = false;
      if (s_[i_] == '+' || s_[i_] == '-') {
        negative = s_[i_++] == '-';
        if (!at_digit()) error("a sign must come before a scale factor");
      }
      const bool counted = at_digit();
      const int count = counted ? number() : 1;
      skip_blanks();
      if (i_ >= s_.size()) error("a ')' is missing");

      Node n;
      n.repeat = count;
      const char c = upper(s_[i_]);
      bool takes_count = true;  // whether a number in front means something
      if (c == '(') {
        ++i_;
        n.kind = Kind::group;
        n.children = list();
        ++i_;
      } else if (c == '/') {
        ++i_;
        n.kind = Kind::slash;
      } else if (c == ':') {
        ++i_;
        n.kind = Kind::colon;
        takes_count = false;
      } else if (c == 'P') {
        ++i_;
        if (!counted) error("P needs a scale factor in front");
        n.kind = Kind::scale;
        n.n = negative ? -count : count;
        n.repeat = 1;
      } else if (c == 'X') {
        ++i_;
        n.kind = Kind::skip;
        n.n = count;
        n.repeat = 1;
      } else if (c == 'T') {
        ++i_;
        takes_count = false;
        if (accept('L')) {
          n.kind = Kind::back;
        } else if (accept('R')) {
          n.kind = Kind::skip;
        } else {
          n.kind = Kind::tab;
        }
        n.n = number();
        if (n.kind == Kind::tab && n.n < 1) error("T needs a position of at least 1");
      } else if (c == 'B') {
        ++i_;
        takes_count = false;
        if (accept('N')) n.kind = Kind::blank_null;
        else if (accept('Z')) n.kind = Kind::blank_zero;
        else error("BN or BZ expected");
      } else if (c == 'S') {
        ++i_;
        takes_count = false;
        n.kind = Kind::sign;
        if (!accept('P')) accept('S');
      } else if (c == '\'' || c == '"') {
        takes_count = false;
        n.kind = Kind::literal;
        ++i_;
        for (;;) {
          if (i_ >= s_.size()) error("unterminated text");
          if (s_[i_] == c) {
            if (i_ + 1 < s_.size() && s_[i_ + 1] == c) {
              i_ += 2;
              continue;
            }
            ++i_;
            break;
          }
          ++i_;
        }
      } else if (c == 'H') {
        ++i_;
        if (!counted) error("H needs a count in front");
        n.kind = Kind::literal;
        n.repeat = 1;
        if (i_ + static_cast<std::size_t>(count) > s_.size()) error("H runs past the end");
        i_ += static_cast<std::size_t>(count);
      } else if (c == 'I' || c == 'F' || c == 'E' || c == 'D' || c == 'G' || c == 'L' || c == 'A') {
        ++i_;
        n.kind = Kind::data;
        n.letter = c;
        if (c == 'E') {
          if (accept('S')) n.letter = 'S';
          else if (accept('N')) n.letter = 'N';
        }
        if (at_digit()) n.w = number();
        else if (c != 'A') error("a field width is missing");
        if (n.w == 0) error("a zero field width cannot be read");
        if (c == 'I') {
          if (accept('.')) number();  // the minimum digit count only matters on output
        } else if (c != 'L' && c != 'A') {
          if (!accept('.')) error("a '.' and a digit count are missing");
          n.d = number();
          if (n.letter != 'F' && accept('E')) number();  // the exponent width only matters on output
        }
      } else {
        error("unknown edit descriptor");
      }
      if (negative && n.kind != Kind::scale) error("a sign can only come before P");
      if (counted && !takes_count) error("no count can stand before this descriptor");
      n.spelled = std::string(s_.substr(start, i_ - start));
      n.spelled.erase(std::remove(n.spelled.begin(), n.spelled.end(), ' '), n.spelled.end());
      out.push_back(std::move(n));
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

bool contains_data(const std::vector<Node>& nodes) {
  for (const Node& n : nodes)
    if (n.kind == Kind::data || (n.kind == Kind::group && contains_data(n.children))) return true;
  return false;
}

// One formatted read statement.
class FormattedRead {
public:
  FormattedRead(detail::RecordSource& source, const ReadFormat& format, bool stop_on_error,
                std::initializer_list<InputItem> receivers, bool rows)
      : source_(source), format_(format), stop_on_error_(stop_on_error), rows_(rows), receivers_(receivers) {}

  int run() {
    skip_empty_receivers();
    if (!next_record()) return status_;
    std::size_t first = 0;
    for (;;) {
      const Flow f = list(format_.nodes(), first);
      if (f != Flow::go_on) break;
      if (!items_left()) break;
      if (!format_.has_data()) {
        fail(iostat_error, "the format has no data descriptor for the remaining items");
        break;
      }
      // The format ran out with receivers left: a new line, and again from
      // the reversion point.
      if (!next_record()) break;
      first = format_.reversion();
    }
    // Fields past the end of a line read as blanks, which is right for a
    // line that ends early but not for a last line that the end of the file
    // cut: the fields it lost would read as zeros. A row of a table must
    // hold its fields wherever it stands.
    if (status_ == iostat_ok && reach_ > record_.size()) {
      if (rows_) {
        row_holds_fields();
      } else {
        const std::string cut = source_.cut_inside_last_line(reach_);
        if (!cut.empty()) fail_with(iostat_error, cut);
      }
    }
    if (status_ == iostat_ok && run_on_.at != no_field) settle_run_on(no_field);
    return status_;
  }

  const std::string& message() const { return message_; }
  std::size_t reach() const { return reach_; }
  // The last record's text after the position the read ended at.
  std::string_view text_beyond() const {
    if (pos_ >= record_.size()) return {};
    const std::string_view rest = std::string_view(record_).substr(pos_);
    const std::size_t first = rest.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return rest.substr(first, rest.find_last_not_of(" \t") - first + 1);
  }

private:
  enum class Flow { go_on, done, failed };

  void fail(int status, const std::string& what) {
    fail_with(status, "formatted read from " + source_.describe() + " with format " + format_.text() + ": " + what);
  }
  void fail_with(int status, const std::string& message) {
    status_ = status;
    message_ = message;
    if (stop_on_error_) runtime_error(message_);
  }

  // Whether the row just read holds every field read from it; a row that
  // ends before them fails the read.
  bool row_holds_fields() {
    const std::string short_row = source_.short_row(record_.size(), reach_);
    if (short_row.empty()) return true;
    fail_with(iostat_error, short_row);
    return false;
  }

  bool next_record() {
    if (rows_ && records_ > 0 && (!row_holds_fields() || (run_on_.at != no_field && !settle_run_on(no_field))))
      return false;
    pos_ = 0;
    neighbour_at_ = no_field;
    reach_ = 0;
    row_checked_ = false;
    if (rows_ ? source_.next_in_columns(record_) : source_.next(record_)) {
      ++records_;
      return true;
    }
    // Within a read, the end of the file after a last line without a line
    // end is the end of a cut file.
    const std::string cut = records_ > 0 ? source_.cut_inside_last_line(past_line_end) : std::string();
    fail(iostat_end, cut.empty() ? std::string("end of file") : "end of file: " + cut);
    return false;
  }

  bool items_left() const { return item_ < receivers_.size(); }
  void skip_empty_receivers() {
    while (item_ < receivers_.size() && element_ >= receivers_[item_].count()) {
      ++item_;
      element_ = 0;
    }
  }

  Flow list(const std::vector<Node>& nodes, std::size_t first) {
    for (std::size_t k = first; k < nodes.size(); ++k) {
      const Flow f = node(nodes[k]);
      if (f != Flow::go_on) return f;
    }
    return Flow::go_on;
  }

  Flow node(const Node& n) {
    switch (n.kind) {
      case Kind::group:
        for (int r = 0; r < n.repeat; ++r) {
          const Flow f = list(n.children, 0);
          if (f != Flow::go_on) return f;
        }
        return Flow::go_on;
      case Kind::data:
        for (int r = 0; r < n.repeat; ++r) {
          if (!items_left()) return Flow::done;
          if (!field(n)) return Flow::failed;
          ++element_;
          skip_empty_receivers();
        }
        return Flow::go_on;
      case Kind::slash:
        for (int r = 0; r < n.repeat; ++r)
          if (!next_record()) return Flow::failed;
        return Flow::go_on;
      case Kind::colon:
        return items_left() ? Flow::go_on : Flow::done;
      case Kind::skip:
        pos_ += static_cast<std::size_t>(n.n);
        return Flow::go_on;
      case Kind::back:
        pos_ -= std::min(pos_, static_cast<std::size_t>(n.n));
        return Flow::go_on;
      case Kind::tab:
        pos_ = static_cast<std::size_t>(n.n - 1);
        return Flow::go_on;
      case Kind::scale:
        scale_ = n.n;
        return Flow::go_on;
      case Kind::blank_null:
        blank_zero_ = false;
        return Flow::go_on;
      case Kind::blank_zero:
        blank_zero_ = true;
        return Flow::go_on;
      case Kind::sign:
        return Flow::go_on;
      case Kind::literal:
        fail(iostat_error, "text " + n.spelled + " cannot be read into");
        return Flow::failed;
    }
    return Flow::go_on;
  }

  // The next w characters of the line: the part inside the line (the rest
  // reads as blanks). In a read from a unit a comma ends a numeric or logical
  // field and the next field starts after it; not in a row of a table, where
  // a comma is a decimal comma (or values run together), which whole_number
  // refuses.
  std::string_view take(std::size_t w, bool comma_ends) {
    const std::size_t begin = std::min(pos_, record_.size());
    const std::size_t end = std::min(pos_ + w, record_.size());
    std::string_view f(record_.data() + begin, end - begin);
    if (comma_ends && source_.external() && !rows_) {
      const std::size_t c = f.find(',');
      if (c != std::string_view::npos) {
        pos_ = begin + c + 1;
        return f.substr(0, c);
      }
    }
    pos_ += w;
    if (comma_ends) reach_ = std::max(reach_, pos_);
    return f;
  }

  // A numeric field with its blanks dealt with: dropped (BN), or read as
  // zeros once the number has started (BZ).
  // (Into a buffer the read keeps, as the number's text below: a table of
  // many numbers allocates nothing per field.)
  const std::string& squeeze(std::string_view f) {
    squeezed_.clear();
    for (char c : f) {
      if (c == ' ' || c == '\t') {
        if (blank_zero_ && !squeezed_.empty()) squeezed_ += '0';
      } else {
        squeezed_ += c;
      }
    }
    return squeezed_;
  }

  // what: "real", "integer", "integer (overflow)" or "logical".
  bool bad_field(const Node& n, std::string_view f, const char* what) {
    if (rows_) {
      // A row of a table is named by its line and the field's columns, as
      // the file shows them, not by the format that reads it.
      const std::string_view kind(what);
      const char* holds = kind == "real"                 ? "no number"
                          : kind == "logical"            ? "no logical value"
                          : kind == "integer (overflow)" ? "a whole number beyond 32 bits"
                                                         : "no whole number";
      const std::size_t column = source_.first_column() + field_start_ + 1;
      fail_with(iostat_error, source_.where() + ", columns " + std::to_string(column) + " to " +
                                  std::to_string(column + f.size() - 1) + ": the field " +
                                  rt::quoted(excerpt(f, 24)) + " holds " + holds + "; it is not read");
      return false;
    }
    fail(iostat_error, std::string("bad ") + what + " field " + rt::quoted(f) + " (" + n.spelled + ") for item " +
                           std::to_string(item_number()));
    return false;
  }
  std::size_t item_number() const {
    std::size_t k = 0;
    for (std::size_t i = 0; i < item_; ++i) k += receivers_[i].count();
    return k + element_ + 1;
  }

  bool field(const Node& n) {
    const InputItem& r = receivers_[item_];
    using Type = InputItem::Type;
    char letter = n.letter;
    if (letter == 'G') {
      switch (r.type()) {
        case Type::int32:
        case Type::int64: letter = 'I'; break;
        case Type::real64: letter = 'F'; break;
        case Type::logical: letter = 'L'; break;
        case Type::text: letter = 'A'; break;
      }
    }
    const bool wants_real = letter == 'F' || letter == 'E' || letter == 'D' || letter == 'S' || letter == 'N';
    const bool fits = (letter == 'I' && (r.type() == Type::int32 || r.type() == Type::int64)) ||
                      (wants_real && r.type() == Type::real64) || (letter == 'L' && r.type() == Type::logical) ||
                      (letter == 'A' && r.type() == Type::text);
    if (!fits) {
      fail(iostat_error, "edit descriptor " + n.spelled + " cannot read item " + std::to_string(item_number()) +
                             ", which is " + detail::type_name(r.type()));
      return false;
    }
    void* target = r.element(element_);
    if (run_on_.at != no_field && !settle_run_on(pos_)) return false;
    if (letter == 'A') {
      const std::size_t len = r.length();
      const std::string_view f = take(n.w < 0 ? len : static_cast<std::size_t>(n.w), false);
      // A field at least as wide as the receiver gives its rightmost
      // characters; gfortran counts only the part inside the line.
      if (n.w >= 0 && static_cast<std::size_t>(n.w) >= len && f.size() >= len)
        *static_cast<std::string*>(target) = std::string(f.substr(f.size() - len));
      else
        *static_cast<std::string*>(target) = fit(f, len);
      return true;
    }
    if (rows_ && !row_checked_) {
      if (source_.line_blank(record_)) {
        // Blanks that end a file without a line end are what a cut left.
        const std::string cut = source_.cut_inside_last_line(past_line_end);
        fail_with(iostat_error, !cut.empty() ? cut
                                             : source_.where() + ": a blank line stands where a row of numbers "
                                                                 "must (a line inserted into the table?); it is "
                                                                 "not read as zeros");
        return false;
      }
      row_checked_ = true;
    }
    const std::size_t start = pos_;
    field_start_ = start;
    const std::string_view raw = take(static_cast<std::size_t>(n.w), true);
    if (rows_ && letter != 'L' && !whole_number(raw, start)) return false;
    if (letter == 'L') return logical(n, raw, *static_cast<bool*>(target));
    if (letter == 'I') return integer(n, raw, r, target);
    return real(n, raw, *static_cast<double*>(target));
  }

  // A numeric field of a row inside its line holds one number, with blanks
  // before or after it: a field of blanks has lost its number, and a blank
  // between two of its characters means that the field cuts through the
  // numbers of a shifted row. (A field that runs past the end of the line
  // is the short row's, found when the row is done.)
  bool whole_number(std::string_view raw, std::size_t start) {
    // One pass over the field (this runs for every number of a table):
    // where its number begins and ends, and whether a blank stands inside.
    constexpr std::size_t none = std::string_view::npos;
    std::size_t first = none, last = none;
    bool blank_inside = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == ' ' || raw[i] == '\t') continue;
      if (first == none) first = i;
      else if (i > last + 1) blank_inside = true;
      last = i;
    }
    const std::size_t column = source_.first_column() + start + 1;
    const auto refuse = [&](const std::string& what) {
      // A field that begins where the number before it ran on is refused
      // for that number: the row stands off its columns from there.
      fail_with(iostat_error, start == neighbour_at_ ? neighbour_of_
                                                      : source_.where() + ", columns " + std::to_string(column) +
                                                            " to " + std::to_string(column + raw.size() - 1) + ": " +
                                                            what);
      return false;
    };
    if (first == none) {
      if (start + raw.size() < pos_ || pos_ > record_.size()) return true;
      return refuse("no number stands in this field of the row; it is not read as zero");
    }
    if (raw.find(',') != std::string_view::npos)
      return refuse("the field " + rt::quoted(raw) +
                    " holds a comma: a decimal comma, or numbers run together; it is not read");
    if (blank_inside)
      return refuse("the field " + rt::quoted(raw) + " holds a blank inside its number" + shifted_row);
    // A number ends with its field, as programs write them: one that ends
    // before its field's last column stands off its columns. Two numbers
    // that fill their fields touch ("0.00000010.756809" in two F9.6
    // fields), so a digit right after a field begins the next field's
    // number when the read takes that field, or (after the last field it
    // takes) when the rest of the line holds fields as wide
    // (settle_run_on); else the number runs on past its field.
    const bool whole_field = start + raw.size() == pos_;
    if (whole_field && last + 1 < raw.size())
      return refuse("the number " + rt::quoted(raw.substr(first, last - first + 1)) + " ends before its field does" +
                    shifted_row);
    const auto continues = [](char before, char after) { return (is_digit(before) || before == '.') && is_digit(after); };
    if (whole_field && pos_ < record_.size() && continues(raw[last], record_[pos_])) {
      run_on_.at = pos_;
      run_on_.width = raw.size();
      run_on_.message = source_.where() + ", columns " + std::to_string(column) + " to " +
                        std::to_string(column + raw.size() - 1) + ": the number " +
                        rt::quoted(raw.substr(first, last - first + 1)) + " runs on into column " +
                        std::to_string(column + raw.size()) + shifted_row;
    }
    return true;
  }

  // A number that ran on past its field (run_on_, set), where the read goes
  // on at next (no_field: it takes no more fields from this line). A field
  // that begins there takes the characters as its own number, which it
  // checks itself. Otherwise the read leaves the rest of the line unread,
  // and that rest must be the row's further fields, as wide as the number's:
  // the first filled by a number, each after it a number that ends with its
  // field, then nothing but blanks. (A row moved one column to the right
  // pushes its last digit past its last field, which no layout of fields
  // holds.) False after refusing the row.
  bool settle_run_on(std::size_t next) {
    const std::size_t at = run_on_.at;
    run_on_.at = no_field;
    if (next == at) {
      neighbour_at_ = at;
      neighbour_of_ = std::move(run_on_.message);
      return true;
    }
    if (unread_fields_hold_numbers(at, run_on_.width)) return true;
    fail_with(iostat_error, run_on_.message);
    return false;
  }

  bool unread_fields_hold_numbers(std::size_t at, std::size_t width) const {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const std::size_t size = record_.size();
    if (size - at < width) return false;
    for (std::size_t i = at; i < at + width; ++i)
      if (blank(record_[i])) return false;
    for (std::size_t p = at + width; p < size; p += width) {
      std::size_t first = p;
      while (first < size && first < p + width && blank(record_[first])) ++first;
      if (first == size) return true;
      if (first == p + width) {
        // A field of blanks: the row's fields end here.
        for (std::size_t i = p + width; i < size; ++i)
          if (!blank(record_[i])) return false;
        return true;
      }
      if (size - p < width) return false;
      for (std::size_t i = first; i < p + width; ++i)
        if (blank(record_[i])) return false;
    }
    return true;
  }

  bool logical(const Node& n, std::string_view raw, bool& out) {
    std::size_t i = 0;
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
    if (i < raw.size() && raw[i] == '.') ++i;
    const char c = i < raw.size() ? upper(raw[i]) : ' ';
    if (c != 'T' && c != 'F') return bad_field(n, raw, "logical");
    out = c == 'T';
    return true;
  }

  bool integer(const Node& n, std::string_view raw, const InputItem& r, void* target) {
    const std::string& f = squeeze(raw);
    std::int64_t v = 0;
    if (!f.empty()) {
      const detail::Conversion c = detail::list_integer(f, v);
      const bool narrow = r.type() == InputItem::Type::int32;
      if (c == detail::Conversion::bad) return bad_field(n, raw, "integer");
      if (c == detail::Conversion::overflow ||
          (narrow && (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())))
        return bad_field(n, raw, "integer (overflow)");
    }
    if (r.type() == InputItem::Type::int32) *static_cast<int*>(target) = static_cast<int>(v);
    else *static_cast<long*>(target) = static_cast<long>(v);
    return true;
  }

  bool real(const Node& n, std::string_view raw, double& out) {
    const std::string& f = squeeze(raw);
    std::size_t i = 0;
    bool negative = false;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
    // Only a field that goes on with I or N can spell Infinity or NaN.
    if (i < f.size() && (upper(f[i]) == 'I' || upper(f[i]) == 'N')) {
      const std::string rest = to_lower(std::string_view(f).substr(i));
      if (rest == "inf" || rest == "infinity") {
        out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
      }
      if (rest == "nan" || (rest.size() >= 5 && rest.compare(0, 4, "nan(") == 0 && rest.back() == ')')) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
      }
    }
    // The number's text for the conversion: sign, digits, exponent.
    number_.clear();
    if (negative) number_ += '-';
    std::size_t digits = 0;
    bool point = false;
    long exponent = 0;  // of the last digit read, relative to the decimal point
    for (; i < f.size(); ++i) {
      if (is_digit(f[i])) {
        number_ += f[i];
        ++digits;
        if (point) --exponent;
      } else if (f[i] == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    bool has_exponent = false;
    long written = 0;
    if (i < f.size()) {
      const char c = upper(f[i]);
      if (c == 'E' || c == 'D' || c == 'Q') ++i;
      else if (c != '+' && c != '-') return bad_field(n, raw, "real");
      bool exponent_negative = false;
      if (i < f.size() && (f[i] == '+' || f[i] == '-')) exponent_negative = f[i++] == '-';
      std::size_t count = 0;
      for (; i < f.size() && is_digit(f[i]); ++i, ++count)
        written = std::min(written * 10 + (f[i] - '0'), 100000L);
      if (count == 0 || i != f.size()) return bad_field(n, raw, "real");
      if (exponent_negative) written = -written;
      has_exponent = true;
    }
    // gfortran reads a field without any digit ("", "+", ".", "E5") as zero,
    // negative only when a minus comes with an exponent ("-E1").
    if (digits == 0) {
      out = negative && has_exponent ? -0.0 : 0.0;
      return true;
    }
    if (!point) exponent -= n.d;
    if (!has_exponent) exponent -= scale_;
    exponent += written;
    char exponent_text[24];
    const auto written_to = std::to_chars(exponent_text, exponent_text + sizeof exponent_text, exponent);
    number_ += 'e';
    number_.append(exponent_text, written_to.ptr);
    out = detail::decimal_to_double(number_);
    return true;
  }

  static constexpr std::size_t no_field = std::string_view::npos;
  static constexpr const char* shifted_row =
      ": the row is shifted against its columns (a character put in or lost, a tab typed for blanks?); it is not "
      "read";

  detail::RecordSource& source_;
  const ReadFormat& format_;
  bool stop_on_error_;
  bool rows_;  // a blank line read for numbers is refused
  bool row_checked_ = false;
  std::vector<InputItem> receivers_;
  std::string squeezed_, number_;  // a field's text, kept for the next field
  std::size_t item_ = 0;
  std::size_t element_ = 0;
  std::string record_;
  std::size_t records_ = 0;  // the records this read has begun
  std::size_t pos_ = 0;
  // Where the numeric or logical field being read begins in the record.
  std::size_t field_start_ = 0;
  // How far the numeric and logical fields read from the record reach (a
  // field that a comma ends reaches no further than the comma).
  std::size_t reach_ = 0;
  int scale_ = 0;
  bool blank_zero_ = false;
  // A number of the row followed right after its field by a digit: where
  // the digit stands, the field's width and the refusal should the row be
  // shifted (settle_run_on).
  struct RunOn {
    std::size_t at = no_field;
    std::size_t width = 0;
    std::string message;
  };
  RunOn run_on_;
  // The field of the record that begins where the number before it ran on
  // (no_field: none), and the refusal of that number, shown should the
  // field fail too.
  std::size_t neighbour_at_ = no_field;
  std::string neighbour_of_;
  int status_ = iostat_ok;
  std::string message_;
};

}  // namespace

ReadFormat::ReadFormat(std::string_view text) : text_(text) {
  nodes_ = FormatParser(text).parse();
  for (std::size_t k = 0; k < nodes_.size(); ++k)
    if (nodes_[k].kind == Kind::group) reversion_ = k;
  has_data_ = contains_data(nodes_);
}

FixedReader FixedReader::of_last_line(int unit) { return FixedReader(unit, last_line_in_columns(unit), 0); }

int FixedReader::run(const ReadFormat& format, bool stop_on_error, std::initializer_list<InputItem> receivers,
                     Lines lines) {
  source_.restart();
  FormattedRead statement(source_, format, stop_on_error, receivers, lines == Lines::rows);
  const int status = statement.run();
  message_ = statement.message();
  reach_ = statement.reach();
  beyond_.assign(statement.text_beyond());
  return status;
}

}  // namespace rt
