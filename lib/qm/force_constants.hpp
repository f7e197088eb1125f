// What the Hessian layouts share: the completion of a printed triangle, the
// lower triangle printed in column blocks with a label word per row, and the
// end of a run whose Hessian file holds no matrix.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "geometry/usable_values.hpp"
#include "qm/output_file.hpp"
#include "rt/array.hpp"
#include "rt/labelled_table.hpp"

namespace lib::qm {

// fc(i, j) = fc(j, i) for every i < j: the lower triangle as printed wins.
void fill_upper_from_lower(rt::View<double, 2> fc);

// How the rows and columns of a Hessian printed in column blocks are
// labelled: by their index (counted from first_index: 1 for NWChem and
// Q-Chem, 0 for ORCA), or, as Molpro does, by the coordinate ("CX1",
// "HZ12": any symbol, then the axis and the atom's number).
struct BlockLabels {
  enum class Kind { index, coordinate };
  Kind kind = Kind::index;
  int first_index = 1;
};

// The lower triangle of an n3 x n3 matrix printed in blocks of `width`
// columns: per block `lines_before` blank lines, the line of the block's
// column labels, `lines_after` lines dropped, then rows ib..n3, each its
// label and fc(i, ib..min(i, ib + width - 1)). Every label is checked, so
// that a row doubled, dropped or swapped is refused where it stands, and
// every row must hold exactly its values, each a finite number. table
// names the matrix in messages. The upper triangle is not touched.
void read_lower_triangle_blocks(OutputFile& file, int n3, int width, int lines_before, int lines_after,
                                BlockLabels labels, const std::string& table, rt::View<double, 2> fc);

// The full n3 x n3 matrix printed in blocks: each the line of its column
// labels, then rows 1..n3, each its label and the block's values. The
// width of each block is that of its label line, at most `width` columns
// (ORCA writes five or six, Q-Chem six); checked as above.
void read_full_blocks(OutputFile& file, int n3, int width, BlockLabels labels, const std::string& table,
                      rt::View<double, 2> fc);

// The coordinate that row or column i of a Hessian stands for ("y of atom 2").
std::string coordinate_name(int i);

// A force constant read from the current row of rows: one that is no number,
// or none a molecule has (beyond lib::largest_force_constant), is refused on
// its line (exit 2), named as quantity and number ("the value of column ",
// 7) with its value.
[[noreturn]] void refuse_force_constant(const rt::LabelledTable& rows, double value, std::string_view quantity,
                                        long number);
inline double usable_force_constant(const rt::LabelledTable& rows, double value, std::string_view quantity,
                                    long number) {
  if (!(std::fabs(value) <= largest_force_constant)) refuse_force_constant(rows, value, quantity, number);
  return value;
}

// The ChemShell and Molpro outputs without their matrix: " No force matrix
// information found", then exit status 1.
[[noreturn]] void stop_without_force_matrix();

// A Hessian file without its matrix: "Error! Can not find '<marker>'" and the
// file's name on standard output, then exit status 1, so that a run never
// goes on with force constants it did not read.
[[noreturn]] void stop_without_hessian(const OutputFile& file, std::string_view marker);

}  // namespace lib::qm
