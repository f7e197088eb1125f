// The Turbomole file routines of the dipole-derivative tools: readers of the
// coordinate file ("$coord"), the normal-mode file, the printed output of a
// force-constant and vibrational-analysis run and a plain list of reduced
// masses; the writer of coordinate files; the element lookup and the names
// of displaced-geometry files; the readers of the displacement list and of
// the transition dipoles of an excited-state output.
//
// Each file routine opens its file on the unit its caller passes, reads or
// writes it from the start and closes it before it returns; searchline alone
// works on a unit its caller opened and leaves it open. No routine keeps
// state between calls. File names are used without their trailing blanks.
//
// Layouts (records are text lines, counted from 1):
//  - coordinate file: "$coord", one atom per record in free format (x, y, z
//    in bohr, then the element symbol, of which two characters are kept,
//    anything after it ignored), then a record beginning with "$";
//  - normal-mode file: a data-group line, then the 3N rows of the mode matrix
//    (atom 1 x, y, z, atom 2 x, ...), each row starting on a new record and
//    holding its 3N values five to a record in "(5x,5f15.10)";
//  - vibrational-analysis output: the masses under "ATOMIC WEIGHTS", then
//    blocks of six modes, each opened by its "frequency" record with the
//    reduced masses 3N + 12 records further on.
//
// A missing input file prints "Sorry, there is no file '<name>'! Stop!"
// between two empty lines and ends the program with status 1. A file that
// ends too early, a number that cannot be read, a row read by fixed columns
// that does not hold its fields (rt::FixedReader::read_row), or a number on
// a last line that ends the file without a line end (a cut file), is a
// run-time error (status 2) naming the file and the line. A coordinate, mass
// or mode coefficient that is no number or lies beyond its bound
// (lib/geometry/usable_values.hpp) ends the program with status 1, naming
// the file, the line and the quantity.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace turbomole {

// An element lookup behind getcoord: the atomic number of a two-character
// symbol, which it may change in place (getsymbol lowercases it).
using SymbolLookup = int (*)(std::string& symbol);

// Opens the existing file name (without its trailing blanks) for reading on
// unit; a file that cannot be opened is the missing-file stop above.
void open_existing(int unit, std::string_view name);

// Passes over count records of the open unit; the end of the file is a
// run-time error naming the file.
void skip_records(int unit, int count);

// "'<file of unit>', line <line>" for messages; line 0: the line the unit
// read last.
std::string where_read(int unit, std::size_t line);

// The tools' stop for unusable input: " " and message on standard output,
// then exit status 1.
[[noreturn]] void stop_with_message(const std::string& message);

// Reads the next record of the open unit ifn into line (cut or padded to
// line's length), then further records while line(b:e) differs from word
// (the shorter side padded with blanks). True: line holds the match and the
// unit stands after it. False: a later read met the end of the file. When
// the unit is at its end already, the first read is a run-time end-of-file
// error naming fn. Columns b to e must lie within line.
bool searchline(int ifn, std::string_view fn, int b, int e, std::string_view word, std::string& line);

// The atomic number of the two-character symbol, which is lowercased in
// place and compared exactly with the 103 lowercase symbols hydrogen ("h ")
// to lawrencium ("lr"). No match: " atomic number assignment from element
// symbol failed" on standard output and "STOP turbomole symb lookup", exit 1.
int getsymbol(std::string& string);

// The atom count of a coordinate file: the number of records between record
// 1 and the next record that begins with "$" (blank records count).
void getcoordnatom(int icoord, std::string_view fcoord, int& natom);

// The natom atom records of a coordinate file: x(1:3, a) in bohr, symbol(a)
// (two characters, as lookup leaves them: lowercased by getsymbol) and
// nat(a) = lookup(symbol(a)). A symbol that does not begin with a letter
// (a coordinate written with a decimal comma pushes a number there) stops
// the program (exit 1) with a message naming the file and the line.
void getcoord(int icoord, std::string_view fcoord, int natom, lib::ArrayRef<double, 2> x,
              lib::ArrayRef<std::string, 1> symbol, lib::ArrayRef<int, 1> nat, SymbolLookup lookup = getsymbol);

// The atom count a normal-mode file describes: its mode rows (the records
// after record 1 up to the next record that begins with "$", or the end of
// the file) hold 3N rows of ceil(3N / 5) records each. records receives
// their number; -1 when it fits no atom count.
int getmodesnatom(int imodes, std::string_view fmodes, int& records);

// The atom count of a vibrational-analysis output: the rows under "ATOMIC
// WEIGHTS" (from the second record below the heading on), each beginning
// with its atom number 1, 2, ..., up to the first record that does not. A
// file without the heading is a run-time error naming it.
int getforcenatom(int iforce, std::string_view fforce);

// A coordinate file of natom atoms, a normal-mode file and a vibrational-
// analysis output must describe one molecule: read with another file's atom
// count, the modes and reduced masses would come from the wrong records.
// Otherwise " Error! The files do not describe the same molecule: ..." with
// the three counts on standard output, exit 1. Each file is opened on unit
// and closed again.
void require_same_atom_count(int unit, std::string_view fcoord, int natom, std::string_view fmodes,
                             std::string_view fforce);

// The mode matrix of a normal-mode file: disp(k, c, a) is the coefficient of
// component c of atom a in mode k (row 3(a-1)+c, column k of the file's
// matrix); disp is n3 x 3 x natom.
void getmodes(int imodes, std::string_view fmodes, int natom, int n3, lib::ArrayRef<double, 3> disp);

// Masses (amu), frequencies (cm-1) and reduced masses (amu) from the printed
// vibrational analysis. The scan ends after the last block of modes, or at
// "force : all done"; entries of blocks it does not reach keep their values.
// A block whose record 3N + 12 below its frequencies is not its "reduced
// mass" record (a line inserted or missing in the block, or an output of
// another atom count) stops the program (read_reduced_mass_record).
void getreduce(int iforce, std::string_view fforce, int natom, int n3, lib::ArrayRef<double, 1> mass,
               lib::ArrayRef<double, 1> redmas, lib::ArrayRef<double, 1> freq);

// The natom rows of the table under "ATOMIC WEIGHTS" of a vibrational-
// analysis output, from the current position of the open unit iforce: per
// atom its number (1, 2, ...), its symbol and its mass (amu), and "*" after
// the mass of a special isotope. A row out of its place (doubled, dropped,
// swapped) or with a word more or less is a run-time error (exit 2) naming
// the file and the line; a mass no file can mean stops the program (exit 1).
void read_weight_rows(int iforce, int natom, lib::ArrayRef<double, 1> mass);

// The walk over the mode blocks of a vibrational-analysis output, shared by
// the readers of the tools and of the Cartesian program: reads the next
// record of the open unit iforce into line, then record by record calls
// read_block(ib, ie) whenever line holds "frequency" in columns 6-14, for
// modes ib..ie (six to a block; with n3 = 6k + 3 the last block holds the
// three modes n3 - 2..n3). read_block starts on that record and reads on
// through line as far as it needs. The walk ends after the last block; the
// end of the file before it is a run-time error naming the file, and
// "force : all done" in columns 10-25 before it (a block whose "frequency"
// record is missing or moved off its columns) stops the program (status 1)
// naming the file, the line and the modes not found.
void for_each_mode_block(int iforce, int n3, std::string& line, const std::function<void(int ib, int ie)>& read_block);

// Reads the reduced masses of modes ib..ie into redmas(1..ie-ib+1) from
// their record, read into line from the open unit iforce ("(20x,6f9.3)").
// The record must begin with "reduced mass"; otherwise the program stops
// (exit 1) with " Error! <file>, line <n>: ..." naming the line, the block's
// frequency line and the atom count that put it there. A record that ends
// the file without a line end (a cut output) is a run-time error (exit 2)
// when it ends on a character that is not a blank (its last reduced mass
// may be cut short) or before the last field read.
void read_reduced_mass_record(int iforce, const std::string& line, int ib, int ie, int natom,
                              std::size_t frequency_line, const rt::View<double, 1>& redmas);

// The n3 reduced masses (amu) of a reduced-mass file: record 1 is skipped,
// the values follow in free format.
void getredmas(int iredmas, std::string_view fredmas, int n3, lib::ArrayRef<double, 1> redmas);

// The name of a displaced geometry: pre, m zero-padded to as many digits as
// n has, "_", real2chr(delta), pos ("p" and ".coord" with m = 1, n = 36 and
// delta = 0.05 give p01_0.05.coord). Leading and trailing blanks of each
// piece are dropped; a negative m does not fit its digits and gives
// asterisks.
std::string getfile(std::string_view pre, std::string_view pos, int m, int n, double delta);

// Creates or replaces a coordinate file: "$coord", one record
// "(3(f20.14,2x),a6)" per atom (x, y, z in bohr, the symbol right-aligned),
// "$user-defined bonds", "$end". The file appears whole when it is closed.
// A name that cannot be created is a run-time error (exit 2).
void writecoord(int icoord, std::string_view fcoord, int natom, lib::ConstArrayRef<double, 2> x,
                lib::ConstArrayRef<std::string, 1> symbol);

// The first position (from 1) at which find, without its trailing blanks,
// occurs in string without its trailing blanks; -1 when there is none. A
// string shorter than find prints "The length of string <string> is short
// than <find> . Error!" and "STOP!" and ends the program with status 1.
int strpos(std::string_view string, std::string_view find);

// a written with "(f20.10)", left-adjusted, without the trailing zeros after
// the decimal point (the point stays): 0.05 -> "0.05", 1.0 -> "1.",
// 4e-11 -> "0.". A value too wide for the field gives its asterisks.
std::string real2chr(double a);

// The nine header values of falmont's displacement list, in the order of its
// header records.
struct ListHeader {
  int bmode = 0;   // first and last mode, counted from the first vibration
  int emode = 0;
  int bdelta = 0;  // first and last step multiple
  int edelta = 0;
  double delta = 0;  // the step
  int natom = 0;
  int nmode = 0;
  int nfiles = 0;
  int ndipl = 0;  // the excited state whose transition dipoles are taken
};

// The lines of the list's header that hold the values, for messages.
namespace list_header_line {
inline constexpr int bmode = 1, emode = 2, bdelta = 3, edelta = 4, delta = 5, natom = 6, nmode = 7, nfiles = 8,
                     ndipl = 9;
}

// Reads the header of the displacement list fn: nine records of a 16-column
// label and a value in columns 17 to 26, read as rows of a table with
// "(16x,i10)" and, for the step, "(16x,f10.5)". When the step record goes on
// after column 26 with the step at full precision, as falmont writes it,
// that value is taken instead of the five-decimal one. A missing list, too
// few records, a record that ends before its value or a field that is not a
// number is a run-time error (exit 2) naming the list and the line.
ListHeader readlisthead(int ifn, std::string_view fn);

// The names of the list: f0 from record 10, then for each step multiple i =
// bdelta..edelta (outer) and mode j = bmode..emode (inner) the plus name
// fp(i, j) and the minus name fm(i, j), each the first word of its record.
// fp and fm have the bounds (bdelta:edelta, bmode:emode).
void readdplfile(int ifn, std::string_view fn, const ListHeader& h, std::string& f0, lib::ArrayRef<std::string, 2> fp,
                 lib::ArrayRef<std::string, 2> fm);

// The name of a geometry's output: fn and pos without their leading and
// trailing blanks, joined (at most 100 characters), without trailing blanks.
std::string output_name(std::string_view fn, std::string_view pos);

// The transition dipole of excited state ndipl from an excited-state output.
// fn becomes the output's name (output_name, padded to 100 characters). The file is searched for
// the ndipl-th record whose columns 2 to 50 hold "Electric transition dipole
// moment (velocity rep.)"; one record after it is passed over and the next
// three give x, y, z of dplv, each as a word and a number. Then the first
// record after them whose columns 2 to 48 hold "Electric transition dipole
// moment (length rep.)" gives dplr the same way. A missing output, a block
// that is not there, a value that is not a number, a value on a last line
// that the end of the file cuts, or an output without the program's closing
// line ("escf : all done") after the dipoles (a cut output) is a run-time
// error (exit 2) naming the file. The output's tabs read as blanks.
void getdipole(int ifn, std::string& fn, std::string_view pos, math::Vec3& dplr, math::Vec3& dplv, int ndipl);

}  // namespace turbomole
