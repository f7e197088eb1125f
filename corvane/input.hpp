// The input of the sum-over-states program: the defaults of the keys, the
// block of key = value [unit] lines between "&spec_sums" and "/" in the
// input file, its echo at the head of the log, and the checks of the values.
//
// The block is parsed in memory: each line is split into key, value and unit,
// a value with a unit is converted to atomic units and written in E25.15
// form, and the key is then read alone as the namelist group "input", so a
// value takes exactly the form the group reader gives it. Nothing is written
// into the working directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corvane/run_data.hpp"
#include "rt/namelist.hpp"

namespace corvane {

// The block marks of the input file.
inline constexpr std::string_view input_start_mark = "&spec_sums";
inline constexpr std::string_view input_end_mark = "/";

// Gives every key its default (energies in hartree, dipoles in atomic units),
// sets the log unit, the error count, the names of the transition types and
// the product-state counts, and iunit to the result file's unit.
void init(InputFile& keys, VibData& vib, FcData& fc, int& iunit);

// The namelist group "input": the 34 keys by name, type and declared length.
rt::Namelist key_table(InputFile& keys);

// Reads the block of the input file fname and sets the keys it names; every
// other key keeps its value. Returns the echo of the block, the log's first
// lines. A missing input file is a run-time error (exit 2); an unusable line
// prints "  Error for input parameter:" with the offending entry and what is
// wrong with it (an unknown key, with the list of the keys; a subscript; a
// unit on a key that is no number, or of another quantity than the key's; a
// value cut by a comma, semicolon or slash; several keys on one line; a
// value out of the key's kind or range) on standard output and ends the run
// with exit status 1. So does an input file without the line start_mark,
// naming the line that stands in its place (the whole block written on one
// line) and the layout of the block.
std::vector<std::string> readinput(const std::string& fname, InputFile& keys,
                                   std::string_view start_mark = input_start_mark,
                                   std::string_view end_mark = input_end_mark);

// The lines of the first block of the file between a line equal to start_mark
// and a line equal to end_mark, as the block copy holds them: each input line
// (cut at 400 characters) without its comment, leading and trailing blanks,
// after one blank; blank lines are left out. Marks are compared after the
// comment and the blanks are removed, case included. started, when given,
// tells whether the file holds the start line (a block may be empty).
std::vector<std::string> extract_input(const std::string& fname, std::string_view start_mark,
                                       std::string_view end_mark, bool* started = nullptr);

// Sets the keys from the block lines; returns the echo (the block lines, the
// conversion table and one line per key read).
std::vector<std::string> read_input(const std::vector<std::string>& block, InputFile& keys);

// Splits a block line at its first "=": key before it, value up to the first
// blank after it, unit the rest. False when the line holds no "=".
bool get_vars(std::string_view line, std::string& key, std::string& value, std::string& unit);

// The line left-adjusted and blank from its first "#" or "!" on (same length).
std::string del_comment1(std::string_view line);

// What a value measures: a key's quantity (energies in hartree, dipoles in
// atomic units; none for a plain number such as a threshold or a factor),
// and what a unit word measures (any: the atomic unit of whatever the key
// measures). A unit is taken only on a key of its quantity.
enum class Quantity { none, energy, dipole, time, temperature, any };
// The quantity of the key named (in any case): ead, fwhm, degauss, dw and
// gamma are energies, dipole_emi and dipole_abs dipoles; none for any other
// name.
Quantity key_quantity(std::string_view key);

// Converts value from unit to atomic units (get_au) or back (get_au_inverse).
// The unit is matched trimmed and in small letters against a.u., au, cm-1,
// db, debye, ev, fs, k and ps; false (value unchanged) for any other unit.
bool get_au(double& value, std::string_view unit);
bool get_au_inverse(double& value, std::string_view unit);

// Ends the run (exit 1) with a message naming the first key whose value the
// program cannot run with: blocksize below 1, maxvib outside 0 to 170,
// testpoints or nchar below 1, dw not above 0, degauss below 0, a zero
// Gaussian width (degauss 0 and fwhm not above 0), nchar above 10000, a
// number a step uses that is not finite, a width whose Gaussian double
// precision cannot form (a variance below the smallest normal double), ead
// not given (0, its value when the block does not set it) or not above 0, or
// no dsfile.
void check_input(const InputFile& keys);

// One record of n copies of ch on the unit (an empty record for n below 1).
void write_n_char(int unit, std::string_view ch, int n);

}  // namespace corvane
