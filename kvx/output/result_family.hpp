// The record writers of the result-file family, shared by its three layouts:
//   result: the family of each coordinate treatment that a run writes
//     (write_kvx, read by the spectrum program);
//   older:  an older form of it (write_kvx_int): the description in five
//     lines of its own, one total line, no energy block, no ".bin", the
//     orthogonality tolerance written F13.6;
//   block:  the family of the mode-block reduction (write_kvx_block): the
//     older description and total line, the rows and matrices of the block
//     basis, a fixed tolerance of 0.01, both Duschinsky blocks in the side
//     files and a ".mth" file of the signed matrices.
// Every layout has the result file's markers, mode-table columns and
// Duschinsky blocks, so a reader of one reads the others the same way.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/constants.hpp"
#include "kvx/reading/input_data.hpp"
#include "kvx/states.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/workspace.hpp"

namespace kvx::result_family {

using file_class::states;
using Vector = rt::Array<double, 1>;
using Matrix = rt::Array<double, 2>;

enum class Layout { result, older, block };

// The block layout's orthogonality tolerance: a single-precision 0.01.
inline constexpr double block_eps_test_orth = static_cast<double>(0.01f);

// Which members of the two states a family is written from.
struct Selection {
  Vector states::*d;
  Vector states::*d0;
  Vector states::*hr;
  Vector states::*lam;
  double states::*lamt;
  Matrix states::*s;
  // State 2's dimensionless displacement in the side-file record before
  // each row.
  Vector states::*rrs_d0 = &states::d0;
  // Sheet 2 in pairing order: false, S2(j2(i), j1(j)); true, S2(j2(j),
  // j1(i)), the index pair of sheet 1, as the older layout has it.
  bool sheet2_as_sheet1 = false;
};

// One row of the mode table, in the file's units.
struct ModeRow {
  int n = 0, m = 0;
  std::string sym1;
  double freq1 = 0, d1 = 0, delta1 = 0, hr1 = 0, lam1 = 0;
  std::string sym2;
  double freq2 = 0, d2 = 0, delta2 = 0, hr2 = 0, lam2 = 0;
  int g = 0, e = 0;
  double sge = 0;
  // The third values of the side-file records before and after the row.
  double rrs_d0 = 0, rrs_delta = 0;

  std::array<rt::Item, 17> items() const {
    return {rt::Item::of(n),      rt::Item::of(m),      rt::Item::of(sym1), rt::Item::of(freq1), rt::Item::of(d1),
            rt::Item::of(delta1), rt::Item::of(hr1),    rt::Item::of(lam1), rt::Item::of(sym2),  rt::Item::of(freq2),
            rt::Item::of(d2),     rt::Item::of(delta2), rt::Item::of(hr2),  rt::Item::of(lam2),  rt::Item::of(g),
            rt::Item::of(e),      rt::Item::of(sge)};
  }
};

// The working data of one call: the selected set side by side, the pairing,
// the Duschinsky matrices in pairing order and what is derived from them.
struct WorkingData {
  int n3 = 0;  // the number of rows: 3N, or the modes of the block basis
  // The rows of the rigid motions, numbered m = 0 before the vibrations: 6,
  // or 5 for a molecule linear in both states (file_class::rigid_modes).
  int rigid = 6;
  Matrix local_d{"local_d"}, local_d0{"local_d0"}, local_hr{"local_hr"}, local_lam{"local_lam"};
  Vector local_lamt{"local_lamt", 2};
  rt::Array<int, 1> j1{"j1"}, j2{"j2"};
  // Sheet 1 in pairing order, element (i, j) at sheet1[(i - 1) + (j - 1)
  // ld1]: the state's own matrix where the pairing leaves every mode in its
  // row (j1(i) = j2(i) = i), else s1_order, the copy in pairing order.
  Matrix s1_order{"s1_order"};
  const double* sheet1 = nullptr;
  std::ptrdiff_t ld1 = 0;
  // Sheet 2 is read where it stands, s2 with leading dimension ld2: element
  // (i, j) in pairing order is S2(j2(i), j1(j)), or S2(j2(j), j1(i)) with
  // sheet2_as_sheet1, so that no second n3 x n3 copy is made.
  const double* s2 = nullptr;
  std::ptrdiff_t ld2 = 0;
  bool sheet2_as_sheet1 = false;
  // The elements of O that the orthogonality test lists (test_orthogonality),
  // in the order of the listing: i rising, then j.
  struct Overlap {
    int i, j;
    double o;
  };
  std::vector<Overlap> listed_overlaps;
  double delta_s = 0.0;
  Vector e00{"e00", 3};
  // cm-1 per unit of e00 and local_lamt: hartree in the states' families;
  // the block basis holds cm-1 already.
  double to_wavenumber = constants::hartree_to_wavenumber;
};

// Element (i, j) of sheet p (1 or 2) in pairing order.
inline double sheet(const WorkingData& w, int i, int j, int p) {
  if (p == 1) return w.sheet1[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * w.ld1];
  const int row = w.sheet2_as_sheet1 ? w.j2.unchecked(j) : w.j2.unchecked(i);
  const int col = w.sheet2_as_sheet1 ? w.j1.unchecked(i) : w.j1.unchecked(j);
  return w.s2[(row - 1) + static_cast<std::ptrdiff_t>(col - 1) * w.ld2];
}

// listed_overlaps and delta_s from sheet 1 (A): the elements of O = A^T A
// (the columns' overlaps) or O = A A^T (the rows') that the test lists,
// a diagonal element where abs(abs(O(i, i)) - 1) > eps, another where
// abs(O(i, j)) > eps; and the deviation of A's diagonal over the
// vibrations' rows, from row rigid + 1 on (0 without such a row). O is
// formed a strip of 256 columns at a time, its upper triangle alone: O(j, i)
// is the same sum as O(i, j).
enum class Overlaps { columns, rows };
void test_orthogonality(WorkingData& w, Overlaps overlaps, double eps, rt::Workspace& work);

// Writes the files of one family under the stem (without trailing blanks;
// each name is cut at 200 characters): ".dat", ".abs", with keys.if_rrs
// ".rrs1" and ".rrs2", in the result layout with keys.if_output_bin ".bin",
// in the block layout ".mth". natom goes to the basic information; pair
// gives the result layout's energy block (keys.if_cal_reorg). The rows the
// spectrum program reads (the vibrations, from row w.rigid + 1 on) are
// checked first: one it could not read back stops the run (exit 1) before
// any file is written. The family is committed as one unit.
void write_family(Layout layout, int natom, const WorkingData& w, const std::vector<ModeRow>& rows,
                  std::string_view stem, const input_data::InputData& keys,
                  const rt::Array<states, 1>* pair = nullptr);

// The family of the two states this_ (sizes of state 1) from the members
// sel names; its n3 x n3 matrices are borrowed from work.
void write_states_family(const rt::Array<states, 1>& this_, std::string_view stem, const input_data::InputData& keys,
                         const Selection& sel, Layout layout, rt::Workspace& work);

}  // namespace kvx::result_family
