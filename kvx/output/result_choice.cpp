/*
 * Decides which of two result files suits the spectrum program better and says so on the console.
 * choose_result_file holds the whole rule and works on plain numbers in cm-1;
 * say_which_result_file takes the totals from the two states, converts them from hartree, asks for
 * the choice and prints a table with the advice. When the choice is either, nothing is printed.
 */
#include "kvx/output/result_choice.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "rt/number_field.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

// A row of the side-by-side table: its label in a column of 40, then the two
// states' values with one decimal, right-aligned in 14.
std::string table_row(const std::string& label, const double value[2]) {
  std::string row = label;
  // Pads a short label to 40 columns but never cuts a longer one, which only pushes its values to
  // the right.
  row.resize(std::max<std::size_t>(row.size(), 40), ' ');
  for (int p = 0; p < 2; ++p) {
    const std::string v = rt::decimal_text(value[p], 1);
    // 10172.0 has 7 characters and gets 7 blanks; a value of 14 or more characters still gets one,
    // so neighbouring numbers cannot run together.
    row += std::string(v.size() < 14 ? 14 - v.size() : 1, ' ') + v;
  }
  return row;
}

}  // namespace

ResultChoice choose_result_file(const double cart[2], const double dint[2], const double* four_point) {
  bool differ = false;
  for (int p = 0; p < 2; ++p) {
    // Written as a negated test so that a NaN total also ends here. One such total in either state
    // settles the answer, even if the other state's totals differ widely.
    if (!(cart[p] > 0.0 && dint[p] > 0.0)) return ResultChoice::either;
    const double shift = std::fabs(cart[p] - dint[p]);
    // Both limits must be passed, in at least one state. Totals of 22515 and 10172 differ by
    // 12343, above 2251.5 and above 50; totals of 40 and 20 differ by half but only by 20 cm-1,
    // and do not count.
    if (shift > result_files_differ * std::max(cart[p], dint[p]) && shift > least_shift_cm) differ = true;
  }
  if (!differ) return ResultChoice::either;
  if (four_point == nullptr) return ResultChoice::internal;
  const auto miss = [&](const double* total) {
    return std::fabs(total[0] - four_point[0]) + std::fabs(total[1] - four_point[1]);
  };
  // The misses of both states are added before comparing, and a tie goes to the internal
  // coordinates.
  return miss(cart) < miss(dint) ? ResultChoice::cartesian : ResultChoice::internal;
}

void say_which_result_file(const rt::Array<file_class::states, 1>& state, const input_data::InputData& keys) {
  if (keys.set_cart) return;
  const file_class::states& g = state(1);
  const file_class::states& e = state(2);
  const double to_cm = constants::hartree_to_wavenumber;
  const double cart[2] = {g.lamt * to_cm, e.lamt * to_cm};
  const double dint[2] = {g.lamt_c * to_cm, e.lamt_c * to_cm};
  const double four_point[2] = {g.qe_reorg * to_cm, e.qe_reorg * to_cm};
  // The null pointer tells the rule that there are no four-point energies to judge by; the array
  // itself is filled in either case.
  const ResultChoice choice = choose_result_file(cart, dint, keys.if_cal_reorg ? four_point : nullptr);
  if (choice == ResultChoice::either) return;

  const std::string stem(rt::trim(rt::adjustl(keys.prefix)));
  const std::string cart_file = stem + ".cart.dat", dint_file = stem + ".dint.dat";
  const std::string chosen = choice == ResultChoice::internal ? dint_file : cart_file;
  std::vector<std::string> lines = {
      "The total reorganization energies of the two result files differ by more than " +
          std::to_string(static_cast<int>(std::lround(100 * result_files_differ))) + " %:",
      std::string("  (cm-1)").append(40 - 8, ' ') + "       state 1       state 2",
      table_row("  " + cart_file + " (Cartesian coordinates)", cart),
      table_row("  " + dint_file + " (internal coordinates)", dint),
  };
  if (keys.if_cal_reorg) lines.push_back(table_row("  four-point energies (finit_final)", four_point));
  // The Cartesian file is chosen only by comparison with four-point energies, so the other branch
  // can refer to them without testing if_cal_reorg.
  if (choice == ResultChoice::internal)
    lines.push_back("Where the two part, a state moves along a torsion, an inversion or a large bend, which Cartesian "
                    "displacements, straight lines, describe poorly" +
                    std::string(keys.if_cal_reorg ? " (the internal-coordinate totals lie nearer the four-point ones)"
                                                  : "") +
                    ": give corvane dsfile = " + chosen + ".");
  else
    lines.push_back("The Cartesian totals lie nearer the four-point ones: give corvane dsfile = " + chosen + ".");
  for (const std::string& line : lines) rt::write_line(rt::stdout_unit, line);
}

}  // namespace kvx
