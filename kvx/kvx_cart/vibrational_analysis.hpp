// The Cartesian program's reader of the printed output of a Turbomole
// force-constant and vibrational-analysis run, its marker search, and its
// element lookup.
//
// The output as read, in the order of the scan (each search starts after the
// previous find; records are cut at 80 characters):
//  1. "symmetry operations found" in columns 7-31: its first value is nr;
//  2. "representations" in columns 19-33: columns 37-80 hold nr labels;
//  3. "ATOMIC WEIGHTS" in columns 13-26, two records passed over, then one
//     record per atom: two words and the mass (amu);
//  4. blocks of six modes, each opened by "frequency" in columns 6-14: the
//     frequencies in "(20x,6f9.2)", one record passed over, the labels record
//     (a word, then the block's labels; not read for the first block), and
//     the reduced masses in "(20x,6f9.3)" n3 + 12 records below "frequency".
//     With n3 = 6 k + 3 the last block holds three modes. The scan ends after
//     the last block, or at "force : all done" in columns 10-25.
#pragma once

#include <string>
#include <string_view>

#include "math/array_ref.hpp"

namespace kvx_cart {

// Units the Cartesian program reads its files on.
inline constexpr int coord_unit = 1;
inline constexpr int modes_unit = 2;
inline constexpr int force_unit = 3;

// Reads the next record of the open unit fid into line (cut or padded to
// line's length), then further records while line(i:j) differs from word
// (blank-padded comparison). True: line holds the match and the unit stands
// after it. False: a later read met the end of the file. A unit already at
// its end is a run-time end-of-file error (exit 2).
bool searchword(int fid, int i, int j, std::string_view word, std::string& line);

// The atomic number whose lowercase symbol ("h ", "he", ..., "lr") equals the
// two characters exactly, case and blanks included. No match: " atomic number
// assignment from element symbol failed" on standard output, then
// "STOP turbomole symb lookup", exit 1.
int getsymbol(std::string_view string);
// The same in the form the coordinate reader takes its lookup in; the symbol
// is left as it is.
int getsymbol_exact(std::string& symbol);

// Reads fforce on unit iforce: mass(1..natom) in amu, freq(1..n3) in cm-1,
// redmas(1..n3) in amu, symm(1..n3) (three characters, blank where no label
// is read: always modes 1-6), nr and nmrep(1..nr). Entries of blocks the scan
// does not reach keep their values (symm: blank).
// A missing file: " Sorry, there is no file '<name>'! Stop!" on standard
// output; a missing marker: " " followed by "  Can not find '<marker>' in
// file <name>" and "   STOP !"; both exit 1. A block whose record two below
// its frequencies is not its "symmetry" record (blocks after the first), or
// whose record 3N + 12 below them is not its "reduced mass" record, stops
// with a message naming the line (exit 1). A file
// that ends elsewhere or a number that cannot be read is a run-time error
// (exit 2).
void getreduce(int iforce, std::string_view fforce, int natom, int n3, lib::ArrayRef<double, 1> mass,
               lib::ArrayRef<double, 1> redmas, lib::ArrayRef<double, 1> freq,
               lib::ArrayRef<std::string, 1> symm, int& nr, lib::ArrayRef<std::string, 1> nmrep);

// Opens the existing file name (trailing blanks dropped) on unit for
// reading; when it cannot be opened, " Sorry, there is no file '<name>'!
// Stop!" on standard output and exit 1.
void open_existing(int unit, std::string_view name);

}  // namespace kvx_cart
