/*
 * Writes geometry tables and frequency lists of one state to an open report unit. The four public
 * functions only choose what is shown: two pass a pointer to the member x0 or x, two pass the
 * array freq0 or freq with its title, and the two local writers do the layout. The states hold
 * bohr and hartree; the conversion is made on the way out, so the state itself stays unchanged.
 */
#include "kvx/output/report_geometry.hpp"

#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

const rt::Format title_line("(2x,'Mol ',i2,4x,a)");
const rt::Format coord_header("(a4,a8,2x,a15,2x,3a15)");
// The widths 4, 8, 15 and three times 15, and the gaps between them, match coord_header, so a
// change to one format needs the same change in the other.
const rt::Format coord_line("(i4,a8,2x,f15.7,2x,3f15.7)");
const rt::Format freq_title_line("(2x,'Mol ',i2,4x,'Frequency (cm^-1)')");
const rt::Format freq_lines("(10f11.2)");

void write_rule(int fout) { rt::write_line(fout, std::string(80, '_')); }

void write_geometry_block(const parameters::Run& run, int fout, int istate, std::string_view massage,
                          const rt::Array<double, 2> file_class::states::*geometry) {
  const file_class::states& st = run.state(istate);
  const rt::Array<double, 2>& x = st.*geometry;
  write_rule(fout);
  rt::write(fout, title_line, istate, rt::trim(massage));
  rt::write(fout, coord_header, "n", "symbol", "mass", "x", "y", "z");
  for (int i = 1; i <= run.natom; ++i) {
    rt::write(fout, coord_line, i, rt::trim(st.symbol(i)), st.mass(i), x(1, i) * constants::bohr_to_angstrom,
              x(2, i) * constants::bohr_to_angstrom, x(3, i) * constants::bohr_to_angstrom);
  }
}

void write_frequency_block(int fout, int istate, std::string_view title, const rt::Array<double, 1>& freq) {
  const rt::View<const double, 1> f = freq.view();  // a state never allocated is an error, not an empty block
  std::vector<double> wavenumbers;
  wavenumbers.reserve(static_cast<std::size_t>(f.size()));
  // The bounds come from the array, not from an atom count, so the list is as long as the array:
  // 27 frequencies fill two lines of ten and one of seven.
  for (rt::index_t i = f.lbound(1); i <= f.ubound(1); ++i) wavenumbers.push_back(f(i) * constants::hartree_to_wavenumber);
  write_rule(fout);
  rt::write_line(fout, "  " + std::string(title));
  rt::write(fout, freq_title_line, istate);
  rt::write(fout, freq_lines, wavenumbers);
}

}  // namespace

void print_coord_origin(const parameters::Run& run, int fout, int istate, std::string_view massage) {
  write_geometry_block(run, fout, istate, massage, &file_class::states::x0);
}

void print_coord(const parameters::Run& run, int fout, int istate, std::string_view massage) {
  write_geometry_block(run, fout, istate, massage, &file_class::states::x);
}

void print_freq0(const parameters::Run& run, int fout, int istate) {
  write_frequency_block(fout, istate, "Original freq", run.state(istate).freq0);
}

void print_freq(const parameters::Run& run, int fout, int istate) {
  write_frequency_block(fout, istate, "Projected freq", run.state(istate).freq);
}

}  // namespace kvx
