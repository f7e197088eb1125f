/*
 * Writes one set of frequencies, reference couplings and derivatives to five text files.
 * write_result_files first passes the numbers through check_numbers, then calls the matrix and
 * diagonal writers twice, for magnitudes and for signed values, and the coupling writer once. Each
 * writer takes the mode count from the first extent of drkl and opens and closes its own unit.
 * Loops count modes from 1 and add each array's lower bound, so the arrays need not start at 1.
 */
#include "tools/numfreq/result_files.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/units.hpp"
#include "tools/numfreq/constants.hpp"

namespace numfreq {

namespace {

const rt::Format diagonal_row("(i8,f11.2,2x,es15.6)");
const rt::Format mode_coupling_row("(i8,f11.2,2x,f15.7,f15.7)");

double shown(double value, bool magnitude) { return magnitude ? std::abs(value) : value; }

}  // namespace

void write_derivative_matrix(const std::string& path, lib::ConstArrayRef<double, 2> drkl, bool magnitude) {
  const int n3 = static_cast<int>(drkl.extent(1));
  lib::require_size(drkl, n3, n3);
  // Offsets for a count from 1: with a lower bound of 0, r0 is -1 and m = 1 reads index 0. The
  // size check above is what allows the unchecked reads below.
  const rt::index_t r0 = drkl.lbound(1) - 1, c0 = drkl.lbound(2) - 1;
  // One field per column keeps a matrix row on one line; 9 columns take 135 characters.
  const rt::Format row_format = rt::Format::repeat(n3, "es15.6");
  std::vector<double> row(static_cast<std::size_t>(n3));
  const int unit = rt::get_free_fid();
  rt::open_write(unit, path, rt::WriteMode::atomic);
  for (int m = 1; m <= n3; ++m) {
    for (int l = 1; l <= n3; ++l) {
      // The size is tested before the sign is dealt with: -4e-9 prints as zero in both matrix
      // files, -3e-5 as 3.0E-05 in one and with its sign in the other.
      const double value = drkl.unchecked(r0 + m, c0 + l);
      // A positive zero, so that no "-0.000000E+00" appears.
      row[static_cast<std::size_t>(l - 1)] =
          std::abs(value) <= constants::zero_threshold ? 0.0 : shown(value, magnitude);
    }
    rt::write(unit, row_format, row);
  }
  rt::close(unit);
}

// No zero threshold applies here, so a diagonal derivative of 5e-9 is printed although the matrix
// file shows zero for it. A frequency of 0.01 hartree comes out as 2194.75.
void write_derivative_diagonal(const std::string& path, lib::ConstArrayRef<double, 1> freq,
                               lib::ConstArrayRef<double, 2> drkl, bool magnitude) {
  const int n3 = static_cast<int>(drkl.extent(1));
  lib::require_size(freq, n3);
  const int unit = rt::get_free_fid();
  rt::open_write(unit, path, rt::WriteMode::atomic);
  for (int m = 1; m <= n3; ++m)
    rt::write(unit, diagonal_row, m, freq(freq.lbound(1) + m - 1) * constants::hartree_to_wavenumber,
              shown(drkl(drkl.lbound(1) + m - 1, drkl.lbound(2) + m - 1), magnitude));
  rt::close(unit);
}

void write_mode_couplings(const std::string& path, lib::ConstArrayRef<double, 1> freq,
                          lib::ConstArrayRef<double, 1> nacme_q_n3, lib::ConstArrayRef<double, 2> drkl) {
  const int n3 = static_cast<int>(drkl.extent(1));
  lib::require_size(freq, n3);
  lib::require_size(nacme_q_n3, n3);
  const int unit = rt::get_free_fid();
  rt::open_write(unit, path, rt::WriteMode::atomic);
  for (int m = 1; m <= n3; ++m)
    rt::write(unit, mode_coupling_row, m, freq(freq.lbound(1) + m - 1) * constants::hartree_to_wavenumber,
              nacme_q_n3(nacme_q_n3.lbound(1) + m - 1), drkl(drkl.lbound(1) + m - 1, drkl.lbound(2) + m - 1));
  rt::close(unit);
}

namespace {

// The number fields of the five files: the frequency in cm-1, the
// derivatives in es15.6, the couplings of nacme.dat in f15.7.
void check_numbers(lib::ConstArrayRef<double, 1> freq, lib::ConstArrayRef<double, 1> nacme_q_n3,
                   lib::ConstArrayRef<double, 2> drkl, std::string_view cause) {
  static const rt::NumberField frequency_field("f11.2");
  static const rt::NumberField derivative_field("es15.6");
  static const rt::NumberField coupling_field("f15.7");
  using Described = std::pair<std::string, std::string>;
  const int n3 = static_cast<int>(drkl.extent(1));
  const rt::index_t r0 = drkl.lbound(1) - 1, c0 = drkl.lbound(2) - 1;
  for (int m = 1; m <= n3; ++m) {
    const std::string mode = "mode " + std::to_string(m);
    rt::require_number("dRkl_diag.dat", freq(freq.lbound(1) + m - 1) * constants::hartree_to_wavenumber,
                       frequency_field, [&] {
                         return Described{"the frequency of " + mode + " (cm-1)",
                                          "It comes from the Hessian and the masses of the ground-state output."};
                       });
    // Checking the signed values covers the magnitude files too, since dropping a sign never
    // widens a number.
    for (int l = 1; l <= n3; ++l)
      rt::require_number("dRkl.dat", drkl.unchecked(r0 + m, c0 + l), derivative_field, [&] {
        return Described{"the derivative in row " + std::to_string(m) + ", column " + std::to_string(l),
                         std::string(cause)};
      });
    rt::require_number("nacme.dat", nacme_q_n3(nacme_q_n3.lbound(1) + m - 1), coupling_field, [&] {
      return Described{"the reference coupling along " + mode, std::string(cause)};
    });
    // The diagonal is checked again because nacme.dat prints it in fixed form: 12345678.0 fits
    // es15.6 but needs 16 characters with seven decimals.
    rt::require_number("nacme.dat", drkl.unchecked(r0 + m, c0 + m), coupling_field, [&] {
      return Described{"the derivative along " + mode, std::string(cause)};
    });
  }
}

}  // namespace

void write_result_files(lib::ConstArrayRef<double, 1> freq, lib::ConstArrayRef<double, 1> nacme_q_n3,
                        lib::ConstArrayRef<double, 2> drkl, std::string_view cause) {
  // This comes before the first open because each file is atomic only by itself; a number rejected
  // between two writers would leave new files beside old ones.
  check_numbers(freq, nacme_q_n3, drkl, cause);
  write_derivative_matrix("dRkl_abs.dat", drkl, true);
  write_derivative_diagonal("dRkl_abs_diag.dat", freq, drkl, true);
  write_derivative_matrix("dRkl.dat", drkl, false);
  write_derivative_diagonal("dRkl_diag.dat", freq, drkl, false);
  write_mode_couplings("nacme.dat", freq, nacme_q_n3, drkl);
}

}  // namespace numfreq
