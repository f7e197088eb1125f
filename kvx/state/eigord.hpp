// Eigenpairs into ascending order of eigenvalue. No step of the analysis
// calls it; it is there for callers that hold eigenpairs with a tag each.
#pragma once

#include "math/array_ref.hpp"

namespace kvx {

// Sorts eval(1..nb) into ascending order by selection, carrying along
// nsym(1..nb) and the columns of c (mb x nb, column i the eigenvector of pair
// i): for i = 1..nb the smallest value of positions i..nb (the first of
// equal ones; only values below 1e30 qualify) changes places with position
// i. Not stable: an exchange may carry a pair past others of equal value.
// nb <= 0 does nothing.
void eigord(int mb, int nb, lib::ArrayRef<double, 2> c, lib::ArrayRef<int, 1> nsym, lib::ArrayRef<double, 1> eval);

}  // namespace kvx
