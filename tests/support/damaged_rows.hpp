// Damaged copies of a file's text, as hand edits, copies and transfers damage
// them, made from the undamaged text by the test itself: a row of a table
// that lost its last number, a row moved by a character, a tab typed into a
// row, a file cut right after a blank of its last row, CRLF line ends. Each
// damage names the line it touches and says whether a reader must read the
// copy exactly as the undamaged file (the damage shows nothing a row holds:
// a tab that reaches the column the blanks it replaced reached, CRLF) or
// refuse it, naming the file and that line.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

// The text as lines, each without its line end, and the text made of them
// again (every line ended by end).
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
inline std::string joined(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The number (from 1) of the first line at or after line from that holds
// marker; 0 when none does.
inline int line_holding(const std::string& text, const std::string& marker, int from = 1) {
  const std::vector<std::string> lines = split_lines(text);
  for (int n = from; n <= static_cast<int>(lines.size()); ++n)
    if (lines[static_cast<std::size_t>(n - 1)].find(marker) != std::string::npos) return n;
  return 0;
}

// A line as an editor shows it: each tab reaches the next multiple of 8
// columns.
inline std::string shown(const std::string& line) {
  std::string out;
  for (const char c : line) {
    if (c == '\t')
      out.append(8 - out.size() % 8, ' ');
    else
      out += c;
  }
  return out;
}

enum class Damage {
  last_number_lost,   // the row cut right after the blank before its last number, line end kept
  cut_after_blank,    // the file ends there, inside the row, without a line end
  blank_put_before,   // the row moved one column to the right
  blank_line_before,  // a blank line put into the table before the row
  tab_put_before,     // a tab typed before the row: eight columns to the right
  tab_at_a_stop,      // blanks that reach a multiple of 8 columns typed as one tab: the same columns
  tab_for_two_blanks, // two blanks between numbers typed as one tab
  crlf,               // every line end CRLF
  cr_cr_lf,           // every line end CRLF converted to CRLF once more
  // Damages that move or change whole words of a row:
  row_doubled,        // the row stands twice
  row_dropped,        // the row is missing
  rows_swapped,       // the row and the line after it change places
  blank_in_number,    // a blank put into the row's last number with a point ("-0 .383145")
  value_blanked,      // the row's last word blanked
  decimal_comma,      // the point of the row's last number written as a comma
  long_tail,          // a megabyte of letters after the row's last number, as a broken copy leaves
};

inline const char* damage_name(Damage d) {
  switch (d) {
    case Damage::last_number_lost: return "a row that lost its last number";
    case Damage::cut_after_blank: return "a file cut right after a blank of the row";
    case Damage::blank_put_before: return "a blank put before the row";
    case Damage::blank_line_before: return "a blank line put before the row";
    case Damage::tab_put_before: return "a tab put before the row";
    case Damage::tab_at_a_stop: return "blanks up to a tab stop in the row typed as a tab";
    case Damage::tab_for_two_blanks: return "two blanks between the row's numbers typed as a tab";
    case Damage::crlf: return "CRLF line ends";
    case Damage::cr_cr_lf: return "CR CR LF line ends";
    case Damage::row_doubled: return "the row doubled";
    case Damage::row_dropped: return "the row dropped";
    case Damage::rows_swapped: return "the row swapped with the line after it";
    case Damage::blank_in_number: return "a blank inside a number of the row";
    case Damage::value_blanked: return "the row's last value blanked";
    case Damage::decimal_comma: return "a decimal comma in the row";
    case Damage::long_tail: return "a megabyte of letters after the row";
  }
  return "";
}

struct Damaged {
  std::string text;     // empty when the row offers no place for the damage
  bool same = false;    // a reader must read it as the undamaged text
  int named = 0;        // the line a refusal names, when not the damaged one (the second of a doubled row)
};

// Where the row's last word with a decimal point begins, and the point;
// npos when it has none.
inline std::size_t last_number_with_point(const std::string& line, std::size_t& point) {
  std::size_t end = line.find_last_not_of(' ');
  while (end != std::string::npos) {
    const std::size_t start = line.find_last_of(' ', end);
    const std::size_t begin = start == std::string::npos ? 0 : start + 1;
    point = line.find('.', begin);
    if (point != std::string::npos && point <= end) return begin;
    if (start == std::string::npos) break;
    end = line.find_last_not_of(' ', start);
  }
  return std::string::npos;
}

// The text with line n damaged as d says (the whole text for the line ends).
inline Damaged damaged(const std::string& text, int n, Damage d) {
  std::vector<std::string> lines = split_lines(text);
  if (d == Damage::crlf) return {joined(lines, "\r\n"), true};
  if (d == Damage::cr_cr_lf) return {joined(lines, "\r\r\n"), true};
  const auto at = static_cast<std::size_t>(n - 1);
  switch (d) {
    case Damage::row_doubled:
      lines.insert(lines.begin() + static_cast<long>(at), lines.at(at));
      return {joined(lines), false, n + 1};
    case Damage::row_dropped:
      lines.erase(lines.begin() + static_cast<long>(at));
      return {joined(lines), false};
    case Damage::rows_swapped:
      if (at + 1 >= lines.size() || lines[at] == lines[at + 1]) return {};
      std::swap(lines[at], lines[at + 1]);
      return {joined(lines), false};
    default: break;
  }
  std::string& line = lines.at(at);
  const std::string undamaged = line;
  switch (d) {
    case Damage::blank_in_number:
    case Damage::decimal_comma: {
      std::size_t point = 0;
      const std::size_t begin = last_number_with_point(line, point);
      if (begin == std::string::npos) return {};
      if (d == Damage::decimal_comma) {
        line[point] = ',';
      } else {
        // Into the number, not at its edge: before its point, or after it
        // when the point leads.
        const std::size_t put = point > begin && line[point - 1] != '-' ? point : point + 1;
        if (put >= line.size() || line[put] == ' ') return {};
        line.insert(put, " ");
      }
      break;
    }
    case Damage::value_blanked: {
      const std::size_t last = line.find_last_not_of(' ');
      if (last == std::string::npos) return {};
      const std::size_t blank = line.find_last_of(' ', last);
      const std::size_t begin = blank == std::string::npos ? 0 : blank + 1;
      if (begin == 0) return {};
      line.replace(begin, last + 1 - begin, last + 1 - begin, ' ');
      break;
    }
    default: break;
  }
  switch (d) {
    case Damage::last_number_lost:
    case Damage::cut_after_blank: {
      const std::size_t last = line.find_last_not_of(' ');
      const std::size_t blank = line.find_last_of(' ', last);
      if (last == std::string::npos || blank == std::string::npos) return {};
      line.erase(blank + 1);
      if (d == Damage::last_number_lost) break;
      lines.resize(static_cast<std::size_t>(n));
      const std::string whole = joined(lines);
      return {whole.substr(0, whole.size() - 1), false};
    }
    case Damage::blank_put_before: line.insert(0, " "); break;
    case Damage::blank_line_before: line.insert(0, "\n"); return {joined(lines), false};
    case Damage::tab_put_before: line.insert(0, "\t"); break;
    case Damage::tab_at_a_stop: {
      // The first run of blanks after a character that crosses a multiple
      // of 8 columns: its blanks up to that column become one tab.
      const std::size_t first = line.find_first_not_of(' ');
      std::size_t stop = std::string::npos;
      for (std::size_t c = (first == std::string::npos ? 0 : first) + 1; c < line.size(); ++c)
        if (c % 8 == 0 && line[c - 1] == ' ' && c >= 2 && line[c - 2] == ' ') {
          stop = c;
          break;
        }
      if (stop == std::string::npos) return {};
      std::size_t begin = stop - 1;
      while (begin > 0 && line[begin - 1] == ' ') --begin;
      line.replace(begin, stop - begin, "\t");
      break;
    }
    case Damage::long_tail: line.append(std::size_t{1} << 20, 'x'); break;
    case Damage::tab_for_two_blanks: {
      const std::size_t first = line.find_first_not_of(' ');
      const std::size_t two = first == std::string::npos ? first : line.find("  ", first);
      if (two == std::string::npos) return {};
      line.replace(two, 2, "\t");
      break;
    }
    default: break;
  }
  return {joined(lines), shown(line) == undamaged};
}

// Whether a message names the file and its line n ("line 7", not "line 70").
inline bool names_line(const std::string& message, const std::string& file, int n) {
  if (message.find(file) == std::string::npos) return false;
  const std::string line = "line " + std::to_string(n);
  for (std::size_t at = message.find(line); at != std::string::npos; at = message.find(line, at + 1)) {
    const std::size_t after = at + line.size();
    if (after == message.size() || message[after] < '0' || message[after] > '9') return true;
  }
  return false;
}

// The first, an inner and the last of the lines first to last: where a
// damage is tried in a table.
inline std::vector<int> table_places(int first, int last) { return {first, (first + last) / 2, last}; }

// The damages that move or change the words of a row, tried on each row
// of a table read as words or by counted rows.
inline const std::vector<Damage>& word_damages() {
  static const std::vector<Damage> all = {Damage::row_doubled,     Damage::row_dropped,   Damage::rows_swapped,
                                          Damage::blank_in_number, Damage::value_blanked, Damage::decimal_comma};
  return all;
}

// The damages tried on each row of a table (the line ends on the whole
// text).
inline const std::vector<Damage>& row_damages() {
  static const std::vector<Damage> all = {Damage::last_number_lost,  Damage::cut_after_blank,
                                          Damage::blank_put_before,  Damage::blank_line_before,
                                          Damage::tab_put_before,    Damage::tab_at_a_stop,
                                          Damage::tab_for_two_blanks};
  return all;
}

// What a program run on a damaged copy gave: its exit status, all it said
// (standard output and error), and what it wrote that a test compares.
struct Outcome {
  int status = -1;
  std::string said;
  std::string results;
};

// One damaged copy run by run(text): read as the whole file (status 0 and
// the whole file's results), or refused with nothing written, in a short
// message that names file and, where named is above 0, line named (the file
// alone otherwise). A copy whose rows hold all the file's rows hold
// (copy.same) is never refused.
// Returns whether the copy was refused.
template <class Run>
bool refused_as_expected(const Damaged& copy, const std::string& file, int named, const Outcome& whole, Run& run) {
  const Outcome o = run(copy.text);
  if (o.status == 0) {
    EXPECT_EQ(o.results, whole.results);
    return false;
  }
  EXPECT_FALSE(copy.same) << o.said;
  if (named > 0)
    EXPECT_TRUE(names_line(o.said, file, named)) << o.said;
  else
    EXPECT_NE(o.said.find(file), std::string::npos) << o.said;
  EXPECT_LT(o.said.size(), 2000u) << o.said;
  EXPECT_EQ(o.results, "") << o.said;
  return true;
}

// Every damage of row_damages() at each of the lines of file's text, run by
// run(damaged text): each copy must give whole (the outcome of the whole
// text) or be refused (a non-zero status, nothing written) with a message
// naming file and the damaged line; where a copy shows nothing a row holds
// (copy.same) it must give whole. A damage the reader cannot place on its
// line (a labelled record moved off its label, a file cut short, a line put
// into a file whose rows are counted or whose layout shows the extra line
// further on) may be refused naming the file alone: names_only_file is true
// for it, as for every blank line put in.
// Returns how many copies were refused.
template <class Run, class NamesOnlyFile>
int expect_read_whole_or_refused(const std::string& text, const std::string& file, const std::vector<int>& lines,
                                 const Outcome& whole, Run run, NamesOnlyFile names_only_file) {
  int refused = 0;
  for (const Damage d : row_damages())
    for (const int line : lines) {
      const Damaged copy = damaged(text, line, d);
      if (copy.text.empty()) continue;
      SCOPED_TRACE(file + ": " + damage_name(d) + ", line " + std::to_string(line));
      const bool file_alone = names_only_file(d) || d == Damage::blank_line_before;
      if (refused_as_expected(copy, file, file_alone ? 0 : line, whole, run)) ++refused;
    }
  return refused;
}
template <class Run>
int expect_read_whole_or_refused(const std::string& text, const std::string& file, const std::vector<int>& lines,
                                 const Outcome& whole, Run run) {
  return expect_read_whole_or_refused(text, file, lines, whole, run, [](Damage) { return false; });
}

// Every damage of word_damages() at the first, an inner and the last row
// of a table whose rows stand on lines first to last, run by run(damaged
// text): each copy must give whole or be refused (a non-zero status,
// nothing written) naming file and the line where the damage shows: the
// damaged line, the second of a doubled row, and for a row dropped from a
// table without labels the line of its last row, where the table ends
// short. Rows swapped are tried where the rows carry labels (labelled);
// without labels two rows swapped are another molecule. A damage for which
// names_only_file(d) holds may be refused naming the file alone (a file
// whose rows another file's count is checked against). Returns how many
// copies were refused.
template <class Run, class NamesOnlyFile>
int expect_words_read_whole_or_refused(const std::string& text, const std::string& file, int first, int last,
                                       bool labelled, const Outcome& whole, Run run, NamesOnlyFile names_only_file) {
  int refused = 0;
  for (const Damage d : word_damages())
    for (const int line : table_places(first, last)) {
      if (d == Damage::rows_swapped && !labelled) continue;
      const Damaged copy = damaged(text, line, d);
      if (copy.text.empty()) continue;
      SCOPED_TRACE(file + ": " + damage_name(d) + ", line " + std::to_string(line));
      const int named = copy.named > 0 ? copy.named : d == Damage::row_dropped && !labelled ? last : line;
      if (refused_as_expected(copy, file, names_only_file(d) ? 0 : named, whole, run)) ++refused;
    }
  return refused;
}
template <class Run>
int expect_words_read_whole_or_refused(const std::string& text, const std::string& file, int first, int last,
                                       bool labelled, const Outcome& whole, Run run) {
  return expect_words_read_whole_or_refused(text, file, first, last, labelled, whole, run, [](Damage) { return false; });
}

}  // namespace test_support
