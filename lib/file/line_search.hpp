// Unit numbers and line searches.
//
// A search moves a unit that its caller opened through the file, one line at
// a time, until a line passes its test; the line is left in the caller's
// buffer and the file right after it, so that the caller reads the block that
// follows with its own reads. The readers count lines from these positions,
// so where each search leaves the file, on success and on failure, is part of
// its contract (see each routine).
//
// The buffer's length is its size: every line read is cut or padded with
// blanks to it (200 characters in the readers). The texts compared are the
// whole buffer, padding included. A read fails at the end of the file and
// leaves the buffer as it was.
#pragma once

#include <string>
#include <string_view>

namespace lib {

// The first place at or after from where text holds marker (none: npos).
// The marker is looked for by the one of its characters that tables of
// numbers hold least, with memchr, at the speed of memory.
std::size_t find_marker(std::string_view text, std::size_t from, std::string_view marker);

// The smallest unit number from 100 upward that is not open. It is not
// reserved: open it right away.
void get_free_fid(int& fid);

// The number of lines from the current position to the end of the file. The
// unit is left at the end; nothing is rewound.
int number_of_lines(int fid);

// The forward searches start at the current position. True: line holds the
// matching line and the next read returns the line after it. False: the file
// stands at its end and line holds the last line read (the file's last line,
// or what it held before when no line could be read).

// line(i:j) equals word, the shorter padded with blanks; i > j is an empty
// range, equal to a blank word. i < 1 or j past the buffer (with i <= j) is an
// index error (exit 2). A tab of the line reads as one blank (a file whose
// blanks were each turned into a tab); a line that holds one (as the file
// holds it) matches, too, where it shows the word at its columns with each
// tab expanded to the next multiple of 8 columns (an editor that turned the
// blanks before a tab stop into a tab).
bool search_word(int fid, int i, int j, std::string_view word, std::string& line);
// The same test of one line: columns first to last (from 1) of line, read
// either way, equal word, the shorter side padded with blanks.
bool columns_show(std::string_view line, int first, int last, std::string_view word);
// All of word (trailing blanks too) occurs in the line.
bool search_word_free(int fid, std::string_view word, std::string& line);
// The same without regard to the case of A-Z; cline receives the line as read.
bool search_word_free_ignorecase(int fid, std::string_view cword, std::string& cline);
// The trimmed word without its blanks occurs in the line without its blanks;
// line receives the line as read. A blank word matches every line.
bool search_word_del_space(int fid, std::string_view word, std::string& line);
// The line is not blank and its first free-format word begins with a letter.
bool search_word_first_letter(int fid, std::string& line);
// The line is not blank and its first free-format word is digits only.
bool search_word_first_number(int fid, std::string& line);

// The last matching line of the whole file (the routine rewinds first).
// True: as the forward searches. False: the file stands at its end with its
// last line in the buffer.
bool search_word_free_last(int fid, std::string_view word, std::string& line);
// As search_word_free_last with the blank-free test. False: the file is
// rewound and line holds the file's last line without its blanks (blank for a
// file without lines).
bool search_word_last_del_space(int fid, std::string_view word, std::string& line);

// Tests the line the next read would return, then the lines before it in
// turn, for all of word. True: line holds the match and the next read returns
// the line above it (line 1 again when the match is line 1). False once line
// 1 has been tested without a match, or when the first read fails; the
// position is then of no use and the caller rewinds.
bool search_word_back_free(int fid, std::string_view word, std::string& line);

}  // namespace lib
