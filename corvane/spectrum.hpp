// The broadened spectrum of one transition type: every line (energy,
// intensity) spread by a Gaussian of standard deviation degauss over a
// regular grid from wmin in steps of dw, and normalised to its largest value.
//
// The Gaussian is tabulated at whole grid steps up to ten full widths (km
// steps) and a line's distance from a grid point is cut down to whole steps:
// grid point i receives broadening(k) times the intensity, k the integer part
// of |w(i) - e| / dw, when k <= km. Each line touches only the grid points
// within the kernel's reach, and the lines are added in their order, so every
// grid value is the same sum, in the same order, as when every grid point
// looks at every line.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane/run_data.hpp"

namespace corvane {

namespace mod_class {
// Allocates w, fw and fwn with n elements each, each only if it is not
// allocated yet.
void allocate_spec(ClassSpec& s);
// Frees each of w, fw and fwn that is allocated.
void deallocate_spec(ClassSpec& s);
}  // namespace mod_class

// How far a spectrum's grid reaches beyond its outermost lines (hartree):
// the fixed margin of 1000 cm-1 (spectrum_margin), or, for a Gaussian of
// standard deviation sigma above 100 cm-1, ten standard deviations, where a
// line has fallen to 2e-22 of its peak and counts for nothing beside it.
// Below the lowest line the wider reach stops half a step dw above zero
// energy, where a spectrum ends; it never falls short of the fixed margin.
struct GridReach {
  double below = 0;
  double above = 0;
};
GridReach grid_reach(double sigma, double lowest, double dw);

// The grid of the lines from lowest to highest broadened by a Gaussian of
// standard deviation sigma: wmin = lowest - below, wmax = highest + above,
// dw, and n (set_grid).
void lay_grid(ClassSpec& s, double lowest, double highest, double sigma, double dw);

// The grid of a spectrum whose wmin, wmax and dw are set: n = the nearest
// whole number to (wmax - wmin) / dw (halves away from 0). A count that is
// not a number of grid points a run can hold ends the run (exit 1) with a
// message naming dw.
void set_grid(ClassSpec& s);

// fwhm_max / dw: the steps dw within ten full widths of the Gaussian of
// standard deviation sigma, whose integer part km is the kernel's last step
// (the kernel holds km + 1 values).
double kernel_steps(double sigma, double dw);

// The broadening of one spectrum, fed with its lines block by block in their
// order. The record's grid must be set (set_grid); its arrays are allocated
// and fw starts at 0.
class Broadening {
public:
  Broadening(double degauss, ClassSpec& s);
  // The kernel's last step.
  int km() const { return km_; }
  double kernel(int k) const { return broadening_[static_cast<std::size_t>(k)]; }
  // Adds count lines (energies and intensities).
  void add(std::int64_t count, const double* tran_ene, const double* tran_spec);
  // fw times dw, and fwn = fw over its largest value (0 everywhere when that
  // is 0). Returns false when the largest value is 0.
  bool finish();

private:
  ClassSpec& s_;
  int km_ = 0;
  std::vector<double> broadening_;  // (0:km)
};

// The whole broadening of npt lines into s, whose wmin, wmax and dw are set.
void get_spec(std::int64_t npt, ClassSpec& s, const double* tran_ene, const double* tran_spec, double degauss);

// Broadens npoints lines (intensities spectrum, energies trans_ene) onto the
// grid ww(i) = dw (i - 1) + wmin, i = 1..nw, into fw.
void broaden(double degauss, int nw, double wmin, double dw, double* ww, double* fw, std::int64_t npoints,
             const double* spectrum, const double* trans_ene);

// The Lorentzian of half width gamma and unit area at distance de, 0 beyond
// broadn half widths (no caller).
double broad(double gamma, double de, double broadn);

}  // namespace corvane
