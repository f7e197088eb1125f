/*
 * Reads one "&group key = value, ... /" from a unit or a text into variables registered beforehand
 * by address. A Namelist holds the key table; run() builds a NamelistRead for one statement, which
 * finds the group, then takes assignments one by one until the end mark. An assignment is first
 * resolved into a list of element addresses, and the values that follow are converted and stored
 * straight through them, so elements stored before an error keep their new values. One shared
 * cursor carries the position from method to method, and each method leaves it where the next one
 * continues. A failure sets the status and message and returns false up the calls.
 */
#include "rt/namelist.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace rt {

namespace {

using Type = InputItem::Type;

// Both marks are negative, so they cannot equal a character, which Input::at returns as 0 to 255.
// Loops that test ch >= 0 rely on this to stop at a line end and at the end of the input alike.
constexpr int end_of_data = -1;
constexpr int end_of_record = -2;

bool is_name_start(int c) { return std::isalpha(c) || c == '_'; }
bool is_name_char(int c) { return std::isalnum(c) || c == '_'; }
bool is_blank(int c) { return c == ' ' || c == '\t'; }
// Turns the strides, which count elements, into byte distances for the untyped addresses in
// assignment(). For text the element is the std::string object, whatever the declared length.
std::size_t element_size(Type t) {
  switch (t) {
    case Type::int32: return sizeof(int);
    case Type::int64: return sizeof(long);
    case Type::real64: return sizeof(double);
    case Type::logical: return sizeof(bool);
    case Type::text: return sizeof(std::string);
  }
  return 1;
}

// A place in the input: a line (counted from the first line this read took
// from the source) and a column.
struct Cursor {
  std::size_t line = 0;
  std::size_t col = 0;
};

// The input of one namelist read. Lines are taken from the source as they are
// needed. Looking ahead (is a word a value or the next key?) may take the
// following lines, but it stops at the first character that is not blank or
// comment, which the read reaches anyway: when the group ends, no line has
// been taken beyond the one holding its end, and the rest of that line is
// skipped as gfortran does.
class Input {
public:
  explicit Input(detail::RecordSource& source) : source_(source) {}

  // The line end is reported as a position of its own behind the last character. The cast to
  // unsigned char keeps bytes above 127 from coming out negative and being taken for one of the
  // two marks.
  int at(const Cursor& c) {
    if (!have(c.line)) return end_of_data;
    const std::string& l = lines_[c.line];
    return c.col < l.size() ? static_cast<unsigned char>(l[c.col]) : end_of_record;
  }
  // From the line end the cursor goes to column 0 of the next line, whether or not that line
  // exists; at() then finds out. Past the end of the data a step changes nothing that at()
  // reports.
  void step(Cursor& c) {
    if (at(c) == end_of_record) {
      ++c.line;
      c.col = 0;
    } else {
      ++c.col;
    }
  }
  // Stops on the line-end mark, not on the next line, so the caller's next step() makes the move.
  void to_line_end(Cursor& c) {
    if (have(c.line)) c.col = lines_[c.line].size();
  }
  // Skips blanks, line ends and comments.
  void skip_blanks(Cursor& c) {
    for (;;) {
      const int ch = at(c);
      if (is_blank(ch) || ch == end_of_record) step(c);
      else if (ch == '!') to_line_end(c);
      else return;
    }
  }
  // Returns the name in small letters, which is how the table stores groups and keys. A line end
  // is no name character, so a name cannot continue on the next line. The result is empty when the
  // cursor stands on something else.
  std::string name(Cursor& c) {
    std::string s;
    while (is_name_char(at(c))) {
      s += static_cast<char>(std::tolower(at(c)));
      step(c);
    }
    return s;
  }
  std::string describe() const { return source_.describe(); }
  // The line the cursor stands on: looking ahead may have taken later ones.
  std::string describe(const Cursor& c) const {
    return source_.where(c.line < lines_.size() ? lines_.size() - 1 - c.line : 0);
  }

private:
  // Takes just enough lines to reach the one asked for and keeps the earlier ones, because a
  // look-ahead cursor may run into later lines while the main cursor still needs its own.
  bool have(std::size_t line) {
    while (lines_.size() <= line) {
      std::string l;
      if (!source_.next(l)) return false;
      lines_.push_back(std::move(l));
    }
    return true;
  }

  detail::RecordSource& source_;
  std::vector<std::string> lines_;
};

// One namelist read statement.
class NamelistRead {
public:
  NamelistRead(const std::string& group, const std::vector<Namelist::Key>& keys, detail::RecordSource& source,
               bool stop_on_error)
      : group_(group), keys_(keys), in_(source), stop_on_error_(stop_on_error) {}

  int run() {
    if (find_group()) body();
    return status_;
  }
  const std::string& message() const { return message_; }

private:
  struct Target {
    // Addresses in the order in which values fill them, complete before the first value is read.
    std::vector<void*> elements;
    std::size_t sub_first = 0;  // substring of text elements, 0-based
    std::size_t sub_len = 0;    // 0: the whole text
  };

  // The message takes its place from c_, so the cursor must still stand at the offending input
  // when this is called. It returns false so that callers can report and leave in one statement.
  bool fail(int status, const std::string& what) {
    status_ = status;
    message_ = "namelist &" + group_ + " in " + in_.describe(c_) + ": " + what;
    if (stop_on_error_) runtime_error(message_);
    return false;
  }
  bool key_error(const Namelist::Key& k, const std::string& what) {
    return fail(iostat_error, "key " + k.name + ": " + what);
  }

  // Moves to just past "&group" (or "$group"), skipping everything before,
  // other groups included.
  bool find_group() {
    // Characters are looked at one at a time, so a group may start anywhere in a line, but not
    // behind a "!". The whole name is read before comparing: "&kvx2" does not match the group kvx,
    // and the search goes on behind it.
    for (;;) {
      const int ch = in_.at(c_);
      if (ch == end_of_data) return fail(iostat_end, "end of file before &" + group_);
      in_.step(c_);
      if (ch == '!') {
        in_.to_line_end(c_);
      } else if (ch == '&' || ch == '$') {
        const std::string name = in_.name(c_);
        if (name == group_) return true;
      }
    }
  }

  // Runs between assignments: values() stops in front of a key or an end mark without consuming
  // it, and this loop decides which it is. Stray separators between assignments are passed over.
  void body() {
    for (;;) {
      in_.skip_blanks(c_);
      const int ch = in_.at(c_);
      if (ch == end_of_data) {
        fail(iostat_end, "end of file before the end of the group (a '/' is missing)");
        return;
      }
      if (ch == ',' || ch == ';') {
        in_.step(c_);
        continue;
      }
      if (ch == '/') return;
      if (ch == '&' || ch == '$') {
        in_.step(c_);
        if (in_.name(c_) == "end") return;
        fail(iostat_error, "the group must end with '/', '&end' or '$end'");
        return;
      }
      if (!is_name_start(ch)) {
        fail(iostat_error, "a key name was expected, found " + rt::quoted(std::string(1, static_cast<char>(ch))));
        return;
      }
      if (!assignment()) return;
    }
  }

  const Namelist::Key* find(const std::string& name) const {
    for (const Namelist::Key& k : keys_)
      if (k.name == name) return &k;
    return nullptr;
  }

  // Leaves the cursor on the first character that is neither blank nor comment behind the number,
  // so callers can test for ':', ',' or ')' directly.
  bool integer_at(std::int64_t& v) {
    in_.skip_blanks(c_);
    std::string s;
    if (in_.at(c_) == '+' || in_.at(c_) == '-') {
      s += static_cast<char>(in_.at(c_));
      in_.step(c_);
    }
    while (std::isdigit(in_.at(c_))) {
      s += static_cast<char>(in_.at(c_));
      in_.step(c_);
    }
    in_.skip_blanks(c_);
    return detail::list_integer(s, v) == detail::Conversion::ok;
  }

  // "(i)", "(lo:hi:step)" with any part left out, one per dimension.
  bool subscripts(const Namelist::Key& k, const Namelist::Shape& shape, std::vector<std::vector<index_t>>& picks) {
    in_.step(c_);  // "("
    for (int d = 0; d < k.rank; ++d) {
      const Bounds b = shape.bounds[static_cast<std::size_t>(d)];
      // The defaults stand for the parts left out: for bounds 1:6, "(:)" picks 1 to 6 and "(1::2)"
      // picks 1, 3 and 5. A lone index sets hi to lo further down, which makes a section of one.
      std::int64_t lo = b.lower, hi = b.upper, step = 1;
      in_.skip_blanks(c_);
      const int first = in_.at(c_);
      if (first != ':' && !integer_at(lo)) return key_error(k, "bad subscript");
      if (in_.at(c_) == ':') {
        in_.step(c_);
        in_.skip_blanks(c_);
        const int ch = in_.at(c_);
        // A second ':' right here means that the upper bound was left out and a stride follows, so
        // hi keeps its default.
        if (ch != ',' && ch != ')' && ch != ':' && !integer_at(hi)) return key_error(k, "bad subscript");
        if (in_.at(c_) == ':') {
          in_.step(c_);
          if (!integer_at(step)) return key_error(k, "bad subscript stride");
          if (step == 0) return key_error(k, "a subscript stride of zero");
        }
      } else {
        hi = lo;
      }
      const std::string range = std::to_string(b.lower) + ":" + std::to_string(b.upper);
      const std::string dim = " of dimension " + std::to_string(d + 1);
      // The sign shows whether the stride leads from lo towards hi: 5:1 with stride 1 gives -4 and
      // is refused, while 5:1:-1 gives 4 and passes. Each pick list built below therefore holds at
      // least one index.
      if ((hi - lo) * step < 0)
        return key_error(k, "empty section " + std::to_string(lo) + ":" + std::to_string(hi) + dim);
      // Checking the two ends is enough, since the indices between them lie inside as well. It
      // comes before the list is built, so the list cannot grow longer than the dimension.
      for (const std::int64_t i : {lo, hi})
        if (i < b.lower || i > b.upper)
          return key_error(k, "index " + std::to_string(i) + dim + " outside the bounds " + range);
      std::vector<index_t> pick;
      for (std::int64_t i = lo; step > 0 ? i <= hi : i >= hi; i += step) pick.push_back(static_cast<index_t>(i));
      picks.push_back(std::move(pick));
      const int sep = in_.at(c_);
      if (d + 1 < k.rank) {
        if (sep != ',') return key_error(k, "wrong number of subscripts (the key has rank " + std::to_string(k.rank) + ")");
        in_.step(c_);
      } else if (sep != ')') {
        return key_error(k, "wrong number of subscripts (the key has rank " + std::to_string(k.rank) + ")");
      }
    }
    in_.step(c_);  // ")"
    return true;
  }

  // The colon is required, unlike in a subscript: "(2)" is refused, "(2:2)" names one character.
  bool substring(const Namelist::Key& k, Target& t) {
    in_.step(c_);  // "("
    std::int64_t lo = 1, hi = static_cast<std::int64_t>(k.len);
    in_.skip_blanks(c_);
    if (in_.at(c_) != ':' && !integer_at(lo)) return key_error(k, "bad substring");
    if (in_.at(c_) != ':') return key_error(k, "bad substring");
    in_.step(c_);
    in_.skip_blanks(c_);
    if (in_.at(c_) != ')' && !integer_at(hi)) return key_error(k, "bad substring");
    if (in_.at(c_) != ')') return key_error(k, "bad substring");
    in_.step(c_);
    // Refusing hi < lo keeps the length at 1 or more, which leaves 0 free to mean the whole text
    // in Target. "(2:3)" becomes sub_first 1 and sub_len 2.
    if (lo < 1 || hi > static_cast<std::int64_t>(k.len) || hi < lo)
      return key_error(k, "substring " + std::to_string(lo) + ":" + std::to_string(hi) + " outside 1:" +
                              std::to_string(k.len));
    t.sub_first = static_cast<std::size_t>(lo - 1);
    t.sub_len = static_cast<std::size_t>(hi - lo + 1);
    return true;
  }

  bool assignment() {
    const std::string name = in_.name(c_);
    const Namelist::Key* key = find(name);
    if (key == nullptr) return fail(iostat_error, "unknown key " + rt::quoted(name));
    const Namelist::Key& k = *key;
    const Namelist::Shape shape = k.shape();
    // An array not allocated at this moment yields a Shape with a null first, and its bounds are
    // empty although the key has a rank. This test must therefore come before any use of
    // shape.bounds.
    if (shape.first == nullptr) return key_error(k, "the array is not allocated");

    // The elements named, in storage order.
    std::vector<std::vector<index_t>> picks;
    Target t;
    if (in_.at(c_) == '(') {
      if (k.rank > 0) {
        if (!subscripts(k, shape, picks)) return false;
        // subscripts() stops directly behind its ")", so a substring is recognised only when its
        // "(" follows without a blank.
        if (k.type == Type::text && in_.at(c_) == '(' && !substring(k, t)) return false;
      } else if (k.type == Type::text) {
        if (!substring(k, t)) return false;
      } else {
        return key_error(k, "a scalar takes no subscript");
      }
    } else {
      // Without parentheses each dimension is picked in full; a scalar has no dimension and leaves
      // picks empty.
      for (int d = 0; d < k.rank; ++d) {
        const Bounds b = shape.bounds[static_cast<std::size_t>(d)];
        std::vector<index_t> pick;
        for (index_t i = b.lower; i <= b.upper; ++i) pick.push_back(i);
        picks.push_back(std::move(pick));
      }
    }
    // An element ("x(2) = 1, 2, 3") takes a list as gfortran does: the values
    // go on into the following elements in storage order.
    std::vector<std::size_t> at(static_cast<std::size_t>(k.rank), 0);
    // A scalar has no picks and must not count as an array element here.
    bool element_only = !picks.empty();
    for (const auto& p : picks) element_only = element_only && p.size() == 1;
    if (element_only) {
      for (std::size_t d = 0; d < picks.size(); ++d) {
        // The starting position is kept in at[] while the pick list widens to the whole dimension,
        // so the walk below begins at the named element and runs to the end of the array. In a 2
        // by 3 array with lower bounds 1, x(2,2) gives at = {1, 1} and the elements (2,2), (1,3),
        // (2,3).
        at[d] = static_cast<std::size_t>(picks[d][0] - shape.bounds[d].lower);
        picks[d].clear();
        for (index_t i = shape.bounds[d].lower; i <= shape.bounds[d].upper; ++i) picks[d].push_back(i);
      }
    }
    const std::size_t size = element_size(k.type);
    bool empty = false;
    // A dimension of extent zero leaves no element to address, and the walk below would index an
    // empty list. The target then stays empty, and any value given is one too many.
    for (const auto& p : picks) empty = empty || p.empty();
    if (!empty) {
      for (;;) {
        // Works like an odometer with the first dimension turning fastest: a counter that reaches
        // the end of its list goes back to 0 and carries into the next dimension, and a carry out
        // of the last one ends the walk. For a scalar there is no counter, so exactly one address
        // is added.
        std::ptrdiff_t offset = 0;
        for (std::size_t d = 0; d < at.size(); ++d)
          offset += (picks[d][at[d]] - shape.bounds[d].lower) * shape.strides[d];
        t.elements.push_back(static_cast<char*>(shape.first) + offset * static_cast<std::ptrdiff_t>(size));
        std::size_t d = 0;
        while (d < at.size() && ++at[d] == picks[d].size()) at[d++] = 0;
        if (d == at.size()) break;
      }
    }

    in_.skip_blanks(c_);
    if (in_.at(c_) != '=') return key_error(k, "'=' expected after the key");
    in_.step(c_);
    return values(k, t);
  }

  // A word that is followed by '=' or '(' names the next key rather than
  // being a value (a logical T, say).
  bool next_is_key() {
    // Looks ahead on a copy, so the word can still be read as a value. The "(" must touch the
    // word, but "=" may follow after blanks, comments or line ends. With "T" on one line and
    // "natom = 3" on the next, T is followed by n and is a value, while natom is followed by "="
    // and ends the list.
    Cursor look = c_;
    if (!is_name_start(in_.at(look))) return false;
    in_.name(look);
    if (in_.at(look) == '(') return true;
    in_.skip_blanks(look);
    return in_.at(look) == '=';
  }

  bool values(const Namelist::Key& k, const Target& t) {
    const std::size_t n = t.elements.size();
    // Index of the element the next value goes to. Null values only move it on, possibly past n,
    // which is no error until another value or a repeat count follows.
    std::size_t next = 0;
    bool separator_pending = false;
    // gfortran reads a comment that follows a comma on the same line as one
    // more comma: "1.0, ! note" and a value on the next line skip an element.
    bool comma_on_line = false;
    std::size_t comma_line = 0;
    // The last value read and where it ends; where a comma that stands
    // right after it ends (for the message on one value too many).
    std::string last_text;
    // The line number -1 wraps to the largest size_t, a line the cursor does not reach, so same()
    // is false until a value or comma has set these.
    Cursor value_end{static_cast<std::size_t>(-1), 0}, after_comma{static_cast<std::size_t>(-1), 0};
    for (;;) {
      // Blanks, line ends and comments, by hand for the comma rule above.
      for (;;) {
        const int ch = in_.at(c_);
        if (is_blank(ch) || ch == end_of_record) {
          in_.step(c_);
        } else if (ch == '!') {
          if (comma_on_line && comma_line == c_.line) {
            ++next;
            separator_pending = false;
          }
          comma_on_line = false;
          in_.to_line_end(c_);
        } else {
          break;
        }
      }
      const int ch = in_.at(c_);
      // The end mark is left for body(), which also reports an end of data as a missing "/".
      if (ch == end_of_data || ch == '/' || ch == '&' || ch == '$') return true;
      if (ch == ',' || ch == ';') {
        const bool right_after_value = separator_pending && same(c_, value_end);
        in_.step(c_);
        if (right_after_value && ch == ',') after_comma = c_;
        comma_on_line = true;
        comma_line = c_.line;
        // The first comma after a value merely closes it; a further one stands for a null value.
        // In "1,,3" the second comma moves next from 1 to 2, so 3 goes to the third element, and a
        // comma straight after "=" skips the first.
        if (separator_pending) separator_pending = false;
        else ++next;  // a null value
        continue;
      }
      if (next_is_key()) return true;
      comma_on_line = false;
      // Set before null repeats are handled too, so the comma in "2*, 7" closes the repeat and 7
      // goes to the third element, not the fourth.
      separator_pending = true;

      // "r*value" or "r*".
      long repeat = 1;
      // Digits may be a repeat count or the start of the value itself. In "3*2.0" the star
      // confirms a count of 3; in "12.5" no star follows the 12, and the cursor goes back to read
      // the number whole.
      Cursor start = c_;
      std::string digits;
      while (std::isdigit(in_.at(c_))) {
        digits += static_cast<char>(in_.at(c_));
        in_.step(c_);
      }
      if (!digits.empty() && in_.at(c_) == '*') {
        std::int64_t r = 0;
        if (detail::list_integer(digits, r) != detail::Conversion::ok || r > std::numeric_limits<int>::max())
          return key_error(k, "bad repeat count " + digits);
        if (r == 0) return key_error(k, "a repeat count of zero");
        repeat = static_cast<long>(r);
        in_.step(c_);
      } else {
        c_ = start;
      }
      // Checked for the whole repeat before anything is stored, which keeps t.elements[next++]
      // below within range. Null repeats count as well: "3*" for two elements is refused.
      if (next + static_cast<std::size_t>(repeat) > n)
        return key_error(k, "too many values (" + std::to_string(n) + (n == 1 ? " element)" : " elements)") +
                                one_too_many(k, last_text, same(start, after_comma)));
      const int vc = in_.at(c_);
      // A cursor that has moved from start means a "r*" was read, which also covers "1*". A
      // separator, comment or line end straight behind the star makes it r null values.
      if (repeat > 1 || c_.col != start.col || c_.line != start.line) {
        if (vc == end_of_data || vc == end_of_record || is_blank(vc) || vc == ',' || vc == ';' || vc == '/' ||
            vc == '!') {
          next += static_cast<std::size_t>(repeat);  // null values
          continue;
        }
      }

      std::string text;
      bool quoted = false;
      if (vc == '\'' || vc == '"') {
        quoted = true;
        if (!quoted_text(static_cast<char>(vc), text)) return key_error(k, "text after the closing quote");
      } else {
        for (int ch2 = in_.at(c_); ch2 >= 0 && !is_blank(ch2) && ch2 != ',' && ch2 != ';' && ch2 != '/' && ch2 != '!';
             ch2 = in_.at(c_)) {
          text += static_cast<char>(ch2);
          in_.step(c_);
        }
      }
      for (long r = 0; r < repeat; ++r)
        if (!store(k, t, t.elements[next++], text, quoted)) return false;
      last_text = text;
      // Lets the next round tell a comma that touches the value from one that stands apart, which
      // the hint on decimal commas needs.
      value_end = c_;
    }
  }

  static bool same(const Cursor& a, const Cursor& b) { return a.line == b.line && a.col == b.col; }

  // What the value beyond the last element is, for a key that takes one
  // value: the rest of a number written with a decimal comma ("1,5e-8" reads
  // as 1 and 5e-8), or a word after the value, such as a unit.
  std::string one_too_many(const Namelist::Key& k, const std::string& last, bool right_after_comma) {
    // Only words the message, so it reads on with a copy of the cursor and returns nothing when
    // there is no earlier value to compare with.
    Cursor look = c_;
    std::string extra;
    for (int ch = in_.at(look); ch >= 0 && !is_blank(ch) && ch != ',' && ch != ';' && ch != '/' && ch != '!';
         ch = in_.at(look)) {
      extra += static_cast<char>(ch);
      in_.step(look);
    }
    if (extra.empty() || last.empty()) return {};
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The part before a decimal comma can only be a signed integer, so "1,5e-8" gets this hint and
    // "1.5,2" does not. A blank after the comma rules it out too, through right_after_comma.
    const bool number_before = digit(last.back()) && last.find_first_not_of("+-0123456789") == std::string::npos;
    if (right_after_comma && number_before && digit(extra[0]) && k.type == Type::real64)
      return ": \"" + last + "," + extra + "\" reads as the two values " + last + " and " + extra +
             ", the comma separating them; a decimal point is written \".\"";
    // For "0.5 fs" the 0.5 has been stored and fs is the extra word, so the message speaks of a
    // unit.
    if (is_name_start(static_cast<unsigned char>(extra[0])))
      return ": the word \"" + extra + "\" follows the value " + last + "; " + k.name +
             " takes its value alone, without a unit";
    const bool quoted = extra[0] == '\'' || extra[0] == '"';
    return ": the value " + (quoted ? extra : "\"" + extra + "\"") + " follows " + last;
  }

  bool quoted_text(char q, std::string& out) {
    in_.step(c_);
    for (;;) {
      const int ch = in_.at(c_);
      // An unclosed quote is not refused here: values() meets the end of the data next, and body()
      // reports the missing end of the group.
      if (ch == end_of_data) return true;
      if (ch == end_of_record) {
        // The line end adds no character: 'ab on one line and cd' on the next give abcd.
        in_.step(c_);  // the text goes on in the next line
        continue;
      }
      in_.step(c_);
      if (ch != q) {
        // A quote character inside the text is written twice, so 'it''s' gives it's. A single one
        // closes the text, and what follows must be a separator, a comment or a line end.
        out += static_cast<char>(ch);
      } else if (in_.at(c_) == q) {
        out += q;
        in_.step(c_);
      } else {
        const int after = in_.at(c_);
        return after < 0 || is_blank(after) || after == ',' || after == ';' || after == '/' || after == '!';
      }
    }
  }

  bool store(const Namelist::Key& k, const Target& t, void* element, const std::string& text, bool quoted) {
    // Writes an element only after its conversion has succeeded, so a bad value leaves that
    // element as it was.
    const std::string shown = rt::quoted(text);
    if (k.type == Type::text) {
      // gfortran takes unquoted text only when it cannot be a name or a
      // logical: one that starts with a letter, '_' or '.' is refused.
      if (!quoted && (is_name_start(static_cast<unsigned char>(text[0])) || text[0] == '.'))
        return key_error(k, "text values must be quoted, found " + shown);
      std::string& s = *static_cast<std::string*>(element);
      if (t.sub_len == 0) {
        s = fit(text, k.len);
      } else {
        // The old text is first brought to the declared length, since it may be shorter than where
        // the substring starts. With length 5 and old text "ab", setting (4:5) needs positions 4
        // and 5 to exist before they are replaced.
        s = fit(s, k.len);
        s.replace(t.sub_first, t.sub_len, fit(text, t.sub_len));
      }
      return true;
    }
    if (quoted) return key_error(k, std::string("bad ") + detail::type_name(k.type) + " value " + "\"" + text + "\"");
    detail::Conversion c = detail::Conversion::bad;
    switch (k.type) {
      case Type::int32:
      case Type::int64: {
        std::int64_t v = 0;
        c = detail::list_integer(text, v);
        // The conversion works in 64 bits, so the range of an int is checked separately; with
        // 32-bit ints, 3000000000 is reported as an overflow instead of being stored wrapped.
        if (c == detail::Conversion::ok && k.type == Type::int32 &&
            (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()))
          c = detail::Conversion::overflow;
        if (c == detail::Conversion::ok) {
          if (k.type == Type::int32) *static_cast<int*>(element) = static_cast<int>(v);
          else *static_cast<long*>(element) = static_cast<long>(v);
        }
        break;
      }
      case Type::real64: {
        double v = 0;
        c = detail::list_real(text, v);
        if (c == detail::Conversion::ok) *static_cast<double*>(element) = v;
        break;
      }
      case Type::logical: {
        bool v = false;
        c = detail::list_logical(text, v);
        if (c == detail::Conversion::ok) *static_cast<bool*>(element) = v;
        break;
      }
      // Text has returned above; the case is there so that the switch names each type.
      case Type::text:
        break;
    }
    if (c == detail::Conversion::overflow) return key_error(k, "integer overflow in " + shown);
    if (c == detail::Conversion::bad)
      return key_error(k, std::string("bad ") + detail::type_name(k.type) + " value " + shown);
    return true;
  }

  // References into the Namelist that runs the statement, so this object must not outlive that
  // call.
  const std::string& group_;
  const std::vector<Namelist::Key>& keys_;
  Input in_;
  bool stop_on_error_;
  Cursor c_;
  int status_ = iostat_ok;
  std::string message_;
};

// A final '\n' ends the last line and does not start an empty one: "a\nb\n" gives two lines,
// "a\n\nb" three. Empty text gives none, which the read reports as end of file.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(without_carriage_returns(text.substr(start, end - start)));  // as units drop them
    start = end + 1;
  }
  return lines;
}

// Uses the same character rules as Input::name, so a name accepted here is one that the reader can
// produce from the input.
bool valid_name(const std::string& s) {
  if (s.empty() || !is_name_start(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return is_name_char(static_cast<unsigned char>(c)); });
}

}  // namespace

Namelist::Namelist(std::string group) : group_(to_lower(group)) {
  if (!valid_name(group_)) runtime_error("bad namelist group name " + rt::quoted(group));
}

Namelist& Namelist::add_scalar(std::string name, InputItem::Type type, void* target, std::size_t len) {
  // A scalar is an array of rank 0 whose Shape has neither bounds nor strides, so both kinds share
  // one path through assignment(). Only the address is kept, and the variable must live as long as
  // reads are made.
  return add_array(std::move(name), type, 0, len, [target] {
    Shape s;
    s.first = target;
    return s;
  });
}

Namelist& Namelist::add_array(std::string name, InputItem::Type type, int rank, std::size_t len,
                              std::function<Shape()> shape) {
  // Lowered before the checks, so "Natom" and "natom" count as the same key. Names must be unique
  // because find() stops at the first match.
  name = to_lower(name);
  if (!valid_name(name)) runtime_error("namelist &" + group_ + ": bad key name " + rt::quoted(name));
  for (const Key& k : keys_)
    if (k.name == name) runtime_error("namelist &" + group_ + ": key " + name + " added twice");
  keys_.push_back(Key{std::move(name), type, rank, len, std::move(shape), {}, {}});
  return *this;
}

// Applies to the last key in the table, so it must directly follow that key's add(). An empty list
// is refused because an empty table means that any value is allowed.
Namelist& Namelist::takes(std::vector<long> values, std::string meaning) {
  if (keys_.empty() || keys_.back().rank != 0 ||
      (keys_.back().type != InputItem::Type::int32 && keys_.back().type != InputItem::Type::int64) || values.empty())
    runtime_error("namelist &" + group_ + ": a table of values belongs to an integer key");
  keys_.back().values = std::move(values);
  keys_.back().meaning = std::move(meaning);
  return *this;
}

std::string Namelist::value_outside_table() const {
  for (const Key& k : keys_) {
    if (k.values.empty()) continue;
    // Looks at the variable as it is now, so a default that the input never set is checked like a
    // value that was read.
    const void* first = k.shape().first;
    const long value = k.type == InputItem::Type::int32 ? *static_cast<const int*>(first)
                                                        : *static_cast<const long*>(first);
    if (std::find(k.values.begin(), k.values.end(), value) != k.values.end()) continue;
    std::string list;
    for (std::size_t i = 0; i < k.values.size(); ++i) {
      // Puts " or " before the last value and ", " before the others, so {1, 2} reads "1 or 2".
      if (i > 0) list += i + 1 == k.values.size() ? " or " : ", ";
      list += std::to_string(k.values[i]);
    }
    return k.name + " = " + std::to_string(value) + " is none of the values it takes: " + list + " (" + k.meaning +
           ")";
  }
  return "";
}

// Each call starts with a fresh statement, so a successful read replaces an earlier message with
// an empty one.
int Namelist::run(detail::RecordSource& source, bool stop_on_error) {
  NamelistRead statement(group_, keys_, source, stop_on_error);
  const int status = statement.run();
  message_ = statement.message();
  return status;
}

void Namelist::read(int unit) {
  detail::RecordSource source(unit);
  run(source, true);
}

int Namelist::read_status(int unit) {
  detail::RecordSource source(unit);
  return run(source, false);
}

void Namelist::read_text(std::string_view text) {
  detail::RecordSource source(split_lines(text));
  run(source, true);
}

int Namelist::read_text_status(std::string_view text) {
  detail::RecordSource source(split_lines(text));
  return run(source, false);
}

}  // namespace rt
