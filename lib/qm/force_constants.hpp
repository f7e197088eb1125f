// What the Hessian layouts share: the completion of a printed triangle, the
// lower triangle printed in column blocks with a label word per row, and the
// end of a run whose Hessian file holds no matrix.
#pragma once

#include <string_view>

#include "qm/output_file.hpp"
#include "rt/array.hpp"

namespace lib::qm {

// fc(i, j) = fc(j, i) for every i < j: the lower triangle as printed wins.
void fill_upper_from_lower(rt::View<double, 2> fc);

// The lower triangle of an n3 x n3 matrix printed in blocks of `width`
// columns: per block `header_lines` lines dropped, then rows ib..n3, each a
// label word and fc(i, ib..min(i, ib + width - 1)). The upper triangle is not
// touched.
void read_lower_triangle_blocks(OutputFile& file, int n3, int width, int header_lines, rt::View<double, 2> fc);

// The ChemShell and Molpro outputs without their matrix: " No force matrix
// information found", then exit status 1.
[[noreturn]] void stop_without_force_matrix();

// A Hessian file without its matrix: "Error! Can not find '<marker>'" and the
// file's name on standard output, then exit status 1, so that a run never
// goes on with force constants it did not read.
[[noreturn]] void stop_without_hessian(const OutputFile& file, std::string_view marker);

}  // namespace lib::qm
