#include "file/line_search.hpp"

#include <algorithm>
#include <cstring>

#include "rt/list_input.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/string.hpp"
#include "text/text_utilities.hpp"

namespace lib {

namespace {

constexpr std::size_t none = std::string_view::npos;

bool read_into(int fid, std::string& line) { return rt::read_line(fid, line, line.size()); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A line as the searches compare it: cut or padded with blanks to the
// buffer's length. The padding is not written out; at() gives a blank past
// the line's own characters.
struct PaddedLine {
  std::string_view chars;  // the line's characters, at most length of them
  std::size_t length;
  char at(std::size_t k) const { return k < chars.size() ? chars[k] : ' '; }
};

PaddedLine padded(std::string_view chars, std::size_t length) { return {chars.substr(0, length), length}; }

// Whether word stands in the padded line at a position from first on,
// characters compared by same(line's, word's).
template <class Same>
bool holds_from(const PaddedLine& line, std::size_t first, std::string_view word, Same same) {
  if (word.size() > line.length) return false;
  for (std::size_t p = first; p + word.size() <= line.length; ++p) {
    std::size_t k = 0;
    while (k < word.size() && same(line.at(p + k), word[k])) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

bool holds(const PaddedLine& line, std::string_view word) {
  if (rt::contains(line.chars, word)) return true;
  // What is left: a match that runs into the padding (a word that ends in
  // blanks at the end of a short line).
  const std::size_t first = line.chars.size() >= word.size() ? line.chars.size() - word.size() + 1 : 0;
  return holds_from(line, first, word, [](char a, char b) { return a == b; });
}

bool holds_ignoring_case(const PaddedLine& line, std::string_view lower_word) {
  return holds_from(line, 0, lower_word, [](char a, char b) { return lower(a) == b; });
}

// Whether the line's characters other than blanks, taken together, hold
// compact_word (which has no blanks); an empty word is held by every line.
bool holds_blank_free(const PaddedLine& line, std::string_view compact_word) {
  if (compact_word.empty()) return true;
  const std::string_view chars = line.chars;
  for (std::size_t s = 0; s < chars.size(); ++s) {
    if (chars[s] != compact_word[0]) continue;
    std::size_t k = 0;
    for (std::size_t p = s; p < chars.size() && k < compact_word.size(); ++p) {
      if (chars[p] == ' ') continue;
      if (chars[p] != compact_word[k]) break;
      ++k;
    }
    if (k == compact_word.size()) return true;
  }
  return false;
}

// line(i:j) equals word, the shorter side padded with blanks; a tab of the
// line reads as one blank.
bool columns_hold(const PaddedLine& line, int i, int j, std::string_view word) {
  const std::size_t first = i <= j ? static_cast<std::size_t>(i - 1) : 0;
  const std::size_t count = i <= j ? static_cast<std::size_t>(j - i + 1) : 0;
  const std::size_t n = count > word.size() ? count : word.size();
  for (std::size_t k = 0; k < n; ++k) {
    const char c = k < count ? line.at(first + k) : ' ';
    const char a = c == '\t' ? ' ' : c;
    const char b = k < word.size() ? word[k] : ' ';
    if (a != b) return false;
  }
  return true;
}

// The word the blank-free searches look for: the trimmed word without blanks.
std::string blank_free_word(std::string_view word) {
  std::string w(word);
  del_space(w);
  return std::string(rt::trim(w));
}

// Where a search looks in the rest of the file. The searches do not test
// every line: a finder gives the next place in the text (at or after from)
// that a matching line must hold, and only the line there is tested. Each
// finder looks for what every matching line holds within its own characters
// (the word without the blanks it ends in: padding holds nothing else), so
// the first line that passes the test is the one a line-by-line search finds.
// none when no place is left.
//
// A marker is looked for by the one of its characters that tables of
// numbers hold least (a letter or a sign such as "$" rather than a digit,
// a blank or a point), with memchr, which passes over a Hessian of many
// megabytes at the speed of memory; each place found is compared whole.
std::size_t rarest_character(std::string_view core) {
  const auto commonness = [](char c) {
    if (c == ' ' || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+') return 3;
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') return 2;
    if (c >= 'a' && c <= 'z') return 1;
    return 0;
  };
  std::size_t best = 0;
  for (std::size_t k = 1; k < core.size(); ++k)
    if (commonness(core[k]) < commonness(core[best])) best = k;
  return best;
}

}  // namespace

std::size_t find_marker(std::string_view text, std::size_t from, std::string_view core) {
  if (core.empty()) return from;
  const std::size_t pivot = rarest_character(core);
  const char c = core[pivot];
  for (std::size_t at = from + pivot; at < text.size();) {
    const void* p = std::memchr(text.data() + at, c, text.size() - at);
    if (p == nullptr) return none;
    const std::size_t hit = static_cast<std::size_t>(static_cast<const char*>(p) - text.data());
    const std::size_t start = hit - pivot;
    if (start + core.size() <= text.size() && std::memcmp(text.data() + start, core.data(), core.size()) == 0)
      return start;
    at = hit + 1;
  }
  return none;
}

namespace {

std::size_t find_ignoring_case(std::string_view text, std::size_t from, std::string_view lower_core) {
  if (lower_core.empty()) return from;
  // Each case of the first character is looked for with memchr; a place is
  // taken where the rest follows in either case.
  const char small = lower_core[0];
  const char capital = small >= 'a' && small <= 'z' ? static_cast<char>(small - 'a' + 'A') : small;
  const auto next = [&](char c, std::size_t at) {
    const void* p = std::memchr(text.data() + at, c, text.size() - at);
    return p != nullptr ? static_cast<std::size_t>(static_cast<const char*>(p) - text.data()) : none;
  };
  std::size_t next_small = next(small, from);
  std::size_t next_capital = capital == small ? none : next(capital, from);
  for (;;) {
    const std::size_t at = std::min(next_small, next_capital);
    if (at == none || text.size() - at < lower_core.size()) return none;
    std::size_t k = 1;
    while (k < lower_core.size() && lower(text[at + k]) == lower_core[k]) ++k;
    if (k == lower_core.size()) return at;
    if (at == next_small) next_small = next(small, at + 1);
    else next_capital = next(capital, at + 1);
  }
}

std::size_t find_blank_free(std::string_view text, std::size_t from, std::string_view compact_word) {
  if (compact_word.empty()) return from;
  for (std::size_t at = from; at < text.size(); ++at) {
    const void* p = std::memchr(text.data() + at, compact_word[0], text.size() - at);
    if (p == nullptr) return none;
    at = static_cast<std::size_t>(static_cast<const char*>(p) - text.data());
    std::size_t k = 1;
    for (std::size_t q = at + 1; q < text.size() && k < compact_word.size(); ++q) {
      if (text[q] == ' ') continue;
      if (text[q] != compact_word[k]) break;
      ++k;
    }
    if (k == compact_word.size()) return at;
  }
  return none;
}

// The last line of text (not empty).
rt::TextLine last_line_of(std::string_view text) { return rt::line_in_text(text, text.size() - 1); }

// The next line of text at or after from that passes the test, using the
// finder's places; none when there is none.
template <class Finder, class Test>
std::size_t next_match(std::string_view text, std::size_t from, std::size_t length, Finder find, Test matches,
                       rt::TextLine& found) {
  while (from < text.size()) {
    const std::size_t at = find(text, from);
    if (at == none) return none;
    found = rt::line_in_text(text, at);
    if (matches(padded(found.chars, length))) return found.start;
    from = found.next;
  }
  return none;
}

// A search that found nothing leaves the unit at the end of the file with
// its last line in the buffer, as reading line by line to the end does
// (nothing read when the unit stood at the end already).
void read_to_end(int fid, std::string_view ahead, std::string& line) {
  if (!ahead.empty()) {
    rt::skip_ahead(fid, last_line_of(ahead).start);
    read_into(fid, line);
  }
  std::string_view none_left;
  rt::read_view(fid, none_left);
}

// The forward search: the unit stops right after the first line from its
// position that passes the test, with that line in the buffer.
template <class Finder, class Test>
bool search_ahead(int fid, std::string& line, Finder find, Test matches) {
  const std::string_view ahead = rt::text_ahead(fid);
  rt::TextLine found;
  if (next_match(ahead, 0, line.size(), find, matches, found) == none) {
    read_to_end(fid, ahead, line);
    return false;
  }
  rt::skip_ahead(fid, found.start);
  read_into(fid, line);
  return true;
}

// The last line of the whole file that passes the test: true with the unit
// right after it and the line in the buffer; false with the unit rewound.
template <class Finder, class Test>
bool search_last(int fid, std::string& line, Finder find, Test matches) {
  rt::rewind(fid);
  const std::string_view text = rt::text_ahead(fid);
  rt::TextLine found, last;
  bool any = false;
  for (std::size_t from = 0; next_match(text, from, line.size(), find, matches, found) != none; from = found.next) {
    last = found;
    any = true;
  }
  if (!any) return false;
  rt::skip_ahead(fid, last.start);
  read_into(fid, line);
  return true;
}

// The first word of a line as the free-format reader takes a text value (at
// most 200 characters). A blank line, or one that opens with a comma or a
// slash, has no first word and gives a blank text.
std::string first_free_format_word(std::string_view line) {
  constexpr std::size_t word_length = 200;
  std::string word(word_length, ' ');
  rt::ListReader reader(line);
  if (reader.read_status(rt::chars(word, word_length)) != rt::iostat_ok) return std::string(word_length, ' ');
  return word;
}

template <class Test>
bool search_forward(int fid, std::string& line, Test matches) {
  while (read_into(fid, line))
    if (matches(line)) return true;
  return false;
}

}  // namespace

void get_free_fid(int& fid) { fid = rt::get_free_fid(); }

int number_of_lines(int fid) {
  const std::string_view ahead = rt::text_ahead(fid);
  std::size_t n = rt::line_ends(ahead);
  if (!ahead.empty() && ahead.back() != '\n') ++n;  // a last line without a line end
  rt::skip_ahead(fid, ahead.size());
  std::string_view none_left;
  rt::read_view(fid, none_left);  // the unit then stands at the end as after reading every line
  return static_cast<int>(n);
}

bool search_word(int fid, int i, int j, std::string_view word, std::string& line) {
  if (i <= j && (i < 1 || static_cast<std::size_t>(j) > line.size()))
    rt::runtime_error("substring line(" + std::to_string(i) + ":" + std::to_string(j) +
                      ") out of bounds 1:" + std::to_string(line.size()) + " in search_word");
  // The places to test are those of the word without the blanks around it:
  // the blanks before it may stand in the file as a tab. The text searched
  // may read tabs as blanks; the file as written, at the same offsets, says
  // where its tabs stand.
  std::string_view core = rt::trim(word);
  core.remove_prefix(std::min(core.find_first_not_of(' '), core.size()));
  const std::string_view ahead = rt::text_ahead(fid);
  const std::string_view written = rt::text_ahead_as_written(fid);
  return search_ahead(
      fid, line, [&](std::string_view text, std::size_t from) { return find_marker(text, from, core); },
      [&](const PaddedLine& l) {
        if (columns_hold(l, i, j, word)) return true;
        const std::string_view as_written =
            written.substr(static_cast<std::size_t>(l.chars.data() - ahead.data()), l.chars.size());
        if (std::memchr(as_written.data(), '\t', as_written.size()) == nullptr) return false;
        const std::string shown = rt::expand_tabs(as_written);
        return columns_hold(padded(shown, l.length), i, j, word);
      });
}

bool columns_show(std::string_view line, int first, int last, std::string_view word) {
  if (columns_hold(padded(line, line.size()), first, last, word)) return true;
  if (std::memchr(line.data(), '\t', line.size()) == nullptr) return false;
  const std::string shown = rt::expand_tabs(line);
  return columns_hold(padded(shown, shown.size()), first, last, word);
}

bool search_word_free(int fid, std::string_view word, std::string& line) {
  const std::string_view core = rt::trim(word);
  return search_ahead(
      fid, line, [&](std::string_view text, std::size_t from) { return find_marker(text, from, core); },
      [&](const PaddedLine& l) { return holds(l, word); });
}

bool search_word_free_ignorecase(int fid, std::string_view cword, std::string& cline) {
  const std::string small_word = string::strlowcase(cword);
  const std::string_view core = rt::trim(small_word);
  return search_ahead(
      fid, cline, [&](std::string_view text, std::size_t from) { return find_ignoring_case(text, from, core); },
      [&](const PaddedLine& l) { return holds_ignoring_case(l, small_word); });
}

bool search_word_del_space(int fid, std::string_view word, std::string& line) {
  const std::string compact_word = blank_free_word(word);
  return search_ahead(
      fid, line, [&](std::string_view text, std::size_t from) { return find_blank_free(text, from, compact_word); },
      [&](const PaddedLine& l) { return holds_blank_free(l, compact_word); });
}

bool search_word_first_letter(int fid, std::string& line) {
  return search_forward(fid, line, [](const std::string& l) {
    const char c = first_free_format_word(l)[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

bool search_word_first_number(int fid, std::string& line) {
  return search_forward(fid, line, [](const std::string& l) {
    std::string word = first_free_format_word(l);
    return is_number(word);
  });
}

bool search_word_free_last(int fid, std::string_view word, std::string& line) {
  const std::string_view core = rt::trim(word);
  if (search_last(
          fid, line, [&](std::string_view text, std::size_t from) { return find_marker(text, from, core); },
          [&](const PaddedLine& l) { return holds(l, word); }))
    return true;
  read_to_end(fid, rt::text_ahead(fid), line);
  return false;
}

bool search_word_last_del_space(int fid, std::string_view word, std::string& line) {
  const std::string compact_word = blank_free_word(word);
  if (search_last(
          fid, line, [&](std::string_view text, std::size_t from) { return find_blank_free(text, from, compact_word); },
          [&](const PaddedLine& l) { return holds_blank_free(l, compact_word); }))
    return true;
  // Without a match the buffer gets the file's last line without its blanks
  // (blank for a file without lines) and the unit stands rewound.
  const std::string_view text = rt::text_ahead(fid);
  std::string last(line.size(), ' ');
  if (!text.empty()) {
    const std::string_view chars = last_line_of(text).chars;
    last.replace(0, std::min(chars.size(), last.size()), chars.substr(0, last.size()));
  }
  del_space(last);
  line = std::move(last);
  return false;
}

bool search_word_back_free(int fid, std::string_view word, std::string& line) {
  for (;;) {
    // Stepping back before line 1 (of the part of the file the unit reads)
    // leaves the unit where it is, so once line 1 has been tested without a
    // match the search ends instead of testing it forever.
    const std::size_t tested = rt::read_offset(fid);
    const bool read = read_into(fid, line);
    rt::backspace(fid);
    rt::backspace(fid);
    if (!read) return false;
    if (rt::contains(line, word)) return true;
    if (rt::read_offset(fid) == tested) return false;
  }
}

}  // namespace lib
