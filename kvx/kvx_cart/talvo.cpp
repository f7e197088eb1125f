/*
 * Prints the intermediates of the shared Eckart construction while it runs. talvo passes the
 * construction a callback bound to the caller's unit; the callback hands the working matrices to
 * write_eckart_trace, which sets the two products and their eigen-decompositions side by side.
 */
#include "kvx/kvx_cart/talvo.hpp"

#include <array>
#include <string>

#include "rt/format.hpp"
#include "rt/units.hpp"

namespace kvx_cart {

namespace {

// The records of the trace block: a matrix column by column, a row of
// A A^T beside the same row of A^T A, and the headings over them.
const rt::Format title("(a21)");
const rt::Format three("(3(e12.4,x))");
// The 42 is one block of three 13-column fields plus the 3-character bar, so A2 ends in column 63,
// as far into the right block as A1 (column 21) is into the left.
const rt::Format pair_title("(a21,a42)");
const rt::Format pair_row("(3(e12.4,x),a3,3(e12.4,x))");
const rt::Format rule("(a)");
const rt::Format heading12("(a12)");
const rt::Format heading13("(a13)");
const rt::Format labels("(3(a8,5x),3x,3(a8,5x))");
const rt::Format vector_row("(3(f12.8,x),a3,3(f12.8,x))");
const std::string bar = " | ";

std::array<double, 3> row(const math::Mat3& m, int i) { return {m(i, 1), m(i, 2), m(i, 3)}; }

}  // namespace

void write_eckart_trace(int ndbg, const lib::EckartTrace& w) {

  rt::write(ndbg, title, "A");
  // Each record is one column of A, so the printed block reads as the transpose; the products
  // below are printed by rows.
  for (int k = 1; k <= 3; ++k) rt::write(ndbg, three, std::array<double, 3>{w.a(1, k), w.a(2, k), w.a(3, k)});
  rt::write(ndbg, pair_title, "A1", "A2");
  for (int i = 1; i <= 3; ++i) rt::write(ndbg, pair_row, row(w.a1, i), bar, row(w.a2, i));
  const std::string hyphens(77, '-');
  rt::write(ndbg, rule, hyphens);
  rt::write(ndbg, rule, hyphens);

  rt::write(ndbg, heading12, "Eigenvalues");
  rt::write(ndbg, pair_title, "A1", "A2");
  rt::write(ndbg, labels, "E1", "E2", "E3", "E1", "E2", "E3");
  rt::write(ndbg, pair_row, w.e1, bar, w.e2);
  rt::write_line(ndbg, "");

  rt::write(ndbg, heading13, "Eigenvectors");
  rt::write(ndbg, pair_title, "A1", "A2");
  rt::write(ndbg, labels, "V1", "V2", "V3", "V1", "V2", "V3");
  // Record i holds component i of all three vectors, so each eigenvector reads downwards under its
  // label.
  for (int i = 1; i <= 3; ++i) rt::write(ndbg, vector_row, row(w.z1, i), bar, row(w.z2, i));
}

lib::EckartCandidates talvo(int natom, lib::ConstArrayRef<double, 2> xg,
                            lib::ConstArrayRef<double, 2> xe, lib::ConstArrayRef<double, 1> atmas,
                            int ndbg) {
  return lib::eckart_candidates(natom, xg, xe, atmas,
                                [ndbg](const lib::EckartTrace& w) { write_eckart_trace(ndbg, w); });
}

}  // namespace kvx_cart
