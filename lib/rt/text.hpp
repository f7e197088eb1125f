// Fixed-length text. Every line, word and file name the programs handle is a
// text of a declared length, padded with blanks on the right; these helpers
// give std::string that behaviour.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// The declared length of the file names the programs take from their input
// keys: as long as a path may be on Linux (PATH_MAX), so that no name of a
// file in a deep project folder is cut to a name of another file.
inline constexpr std::size_t file_name_capacity = 4096;

// The UTF-8 byte-order mark that some editors put at the start of a file
// they save: no character of its text.
inline constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// s cut or padded with blanks to exactly len characters.
std::string fit(std::string_view s, std::size_t len);
// s without trailing blanks.
std::string_view trim(std::string_view s);
std::size_t len_trim(std::string_view s);
// Leading blanks moved to the end / trailing blanks moved to the front; the
// length stays the same.
std::string adjustl(std::string_view s);
std::string adjustr(std::string_view s);
// Comparison with the shorter side padded with blanks.
bool same_text(std::string_view a, std::string_view b);
// Whether word stands anywhere in text (an empty word stands everywhere).
// Linear in the length of text whatever the words hold; a search for a
// word that begins with a blank in a blank-padded line, say, does not test
// it at every blank.
bool contains(std::string_view text, std::string_view word);
// How many line ends ('\n') text holds, at many bytes per cycle: the line
// numbers of a file of many megabytes are counted in about a millisecond.
std::size_t line_ends(std::string_view text);
// Small letters for A-Z; every other character unchanged.
std::string to_lower(std::string_view s);
// to_lower(s) into out, reusing out's storage (no new string per call).
void to_lower_into(std::string_view s, std::string& out);
std::string to_upper(std::string_view s);
inline bool is_blank(std::string_view s) { return len_trim(s) == 0; }
// s between apostrophes, as messages show names and values.
std::string quoted(std::string_view s);
// s as a message shows it: each character that a terminal does not show (a
// NUL, any other control character, DEL) written as "\x00", so that none
// cuts the message short or hides in it; line ends stay, and with
// keep_tabs tabs too.
std::string shown(std::string_view s, bool keep_tabs = true);
// s as an editor or a terminal shows it: each tab replaced by the blanks
// that reach the next multiple of 8 columns, counted from the start of the
// line, which lies first_column characters before s (s may be a piece of a
// line). A text without tabs comes back as it is.
std::string expand_tabs(std::string_view s, std::size_t first_column = 0);
// The characters of line that an editor shows in columns first to last
// (counted from 1, tabs expanded as expand_tabs does): those whose first
// column lies there, as a piece of line. On a line without tabs it is the
// piece line(first:last), cut at the line's end.
std::string_view characters_in_columns(std::string_view line, std::size_t first, std::size_t last);

}  // namespace rt
