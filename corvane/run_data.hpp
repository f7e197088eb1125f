// The run-wide data of the sum-over-states program, one record per module:
// the input keys, the mode table of the result file, the selected modes, the
// Franck-Condon tables, the split of the work over the MPI ranks and the
// transition buffers. The main program owns one Run per process and hands
// the records to the steps that read or write them.
//
// Every process holds its own Run. Rank 0 fills nearly everything; the other
// ranks hold only what rank 0 broadcasts to them and otherwise the initial
// zero, false or blank values. Indices: s = 1 the ground (initial) state,
// 2 the excited (final) state; transition type t = 1 emission, 2 absorption,
// 3 internal conversion; k a selected mode; levels from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rt/array.hpp"
#include "rt/text.hpp"

namespace corvane {

// Declared lengths of the text keys and of the transition-type names.
// File names (dsfile, flog, the input file) are held whole however long
// their paths.
inline constexpr std::size_t file_name_len = rt::file_name_capacity;
inline constexpr std::size_t prefix_len = 3;

// Module inputfile: the 34 input keys in the order the input group declares
// them, and the run values kept beside them. Keys with a dimension are in
// atomic units (energies in hartree, dipoles in e bohr).
struct InputFile {
  int testpoints = 0;          // emission product states timed by the cost estimate
  std::int64_t blocksize = 0;  // product states per rank and block
  int maxvib = 0;              // highest vibrational quantum number per mode
  std::string dsfile = std::string(file_name_len, ' ');  // the analysis result file
  double ead = 0;              // adiabatic energy
  double dipole_emi = 0;       // transition dipoles
  double dipole_abs = 0;
  double fc_eps_ic = 0;        // relative Franck-Condon thresholds of the level selection
  double fc_eps_emi = 0;
  double fc_eps_abs = 0;
  double eps = 0;              // read by no step
  double freqscale = 0;        // factor on every frequency read
  double fwhm = 0;             // full width at half maximum of the broadening
  double dw = 0;               // grid step of the broadened spectra
  double seps = 0;             // Huang-Rhys threshold of the mode selection
  double freqeps = 0;          // frequency-change threshold of the mode selection
  double gamma = 0;            // replaced by fwhm after the input; read by no step
  bool debug = false;          // read by no step
  bool isorder = false;        // read by no step
  bool freqsame = false;       // both states take the mean frequency of a mode
  bool dsame = false;          // both states take the mean displacement of a mode
  bool issvscale = false;      // read by no step
  std::string flog = std::string(file_name_len, ' ');  // the log file
  bool test = false;           // stop after the tables and the estimate
  int nchar = 0;               // length of the log's rule lines
  bool print_time = false;     // timing lines and the cost estimate
  double wic_eps = 0;          // read by no step
  double degauss = 0;          // standard deviation of the Gaussian broadening
  int pmode = 0;               // read by no step
  bool if_cal_ic = false;      // internal conversion: promoting mode left out, tables built
  bool if_cal_isc = false;     // intersystem crossing: bare Franck-Condon intensities
  double reduce_eps = 0;       // read by no step
  int promode = 0;             // the promoting mode's number in the result file, 0 for none
  bool spectra0 = false;       // intersystem crossing measured from the zero-point difference

  // Run values.
  int ilog = 0;                // unit of the log
  int nerr = 0;                // ERROR lines written while the mode table was read
  double coeff_emi = 0;        // dipole_emi^2 times 4/(3 c^3)
  double coeff_abs = 0;        // dipole_abs^2 times 4 pi^2/(3 c)
  bool width_from_fwhm = false;  // degauss was 0 and has been formed from fwhm
};

// Module mod_class: a spectrum on a regular energy grid.
struct ClassSpec {
  int n = 0;        // grid points
  double wmax = 0;  // upper end of the grid
  double wmin = 0;  // lower end of the grid
  double dw = 0;    // grid step
  rt::Array<double, 1> w{"spec%w"};      // (n) grid energies
  rt::Array<double, 1> fw{"spec%fw"};    // (n) broadened intensity
  rt::Array<double, 1> fwn{"spec%fwn"};  // (n) fw over its largest value
};

// Module vibdata: every mode of the result file (rank 0).
struct VibData {
  int natom = 0;
  int nmode = 0;        // 3 natom - 6
  double e00 = 0;       // 0-0 energy: ead + zeroe(2) - zeroe(1); broadcast
  double e00_ic = 0;    // e00 - freqp; broadcast
  rt::Array<double, 1> zeroe{"zeroe", 2};  // zero-point energy of each state
  double zeroeg = 0;    // zeroe(2) - zeroe(1); broadcast
  rt::Array<double, 1> st{"st", 2};        // total Huang-Rhys factor of each state
  rt::Array<double, 1> lamt{"lamt", 2};    // total reorganization energy of each state
  rt::Array<int, 1> idx_g{"idx_g"};        // (nmode) the mode's number in state 1
  rt::Array<int, 1> idx_e{"idx_e"};        // (nmode) and in state 2
  rt::Array<double, 2> freq{"freq"};       // (nmode, 2)
  rt::Array<double, 2> g{"g"};             // (nmode, 2) dimensionless displacement
  rt::Array<double, 2> d{"d"};             // (nmode, 2) displacement
  rt::Array<double, 2> s{"s"};             // (nmode, 2) Huang-Rhys factor
  rt::Array<double, 2> lam{"lam"};         // (nmode, 2) reorganization energy
  rt::Array<double, 1> frho{"frho"};       // (nmode) smaller over larger frequency
  rt::Array<double, 1> feps{"feps"};       // (nmode) (1 - frho)/(1 + frho)
  rt::Array<double, 1> avd{"avd"};         // (nmode) mean displacement
  rt::Array<bool, 1> iscal{"iscal"};       // (nmode) selected for the calculation
  rt::Array<std::string, 1> prefix{"prefix", 4};  // "emi", "abs", "ic ", "isc"
  rt::Array<ClassSpec, 1> spec{"spec", 4};        // one spectrum per transition type
};

// Module cal_vibdata: the selected modes in their original order (rank 0,
// except cal_nmode, which is broadcast).
struct CalVibData {
  int cal_nmode = 0;
  double freqp = 0;     // excited-state frequency of the promoting mode
  rt::Array<double, 1> cal_st{"cal_st", 2};
  rt::Array<double, 1> cal_lamt{"cal_lamt", 2};
  rt::Array<double, 1> cal_zeroe{"cal_zeroe", 2};
  double cal_zeroeg = 0;
  double cal_e00 = 0;
  rt::Array<int, 1> cal_idx_g{"cal_idx_g"};  // (cal_nmode)
  rt::Array<int, 1> cal_idx_e{"cal_idx_e"};
  rt::Array<int, 1> sorder{"sorder"};        // (cal_nmode) original number of selected mode k
  rt::Array<double, 2> cal_freq{"cal_freq"}; // (cal_nmode, 2)
  rt::Array<double, 2> cal_g{"cal_g"};
  rt::Array<double, 2> cal_d{"cal_d"};
  rt::Array<double, 2> cal_s{"cal_s"};
  rt::Array<double, 2> cal_lam{"cal_lam"};
  rt::Array<double, 1> cal_frho{"cal_frho"}; // (cal_nmode)
  rt::Array<double, 1> cal_feps{"cal_feps"};
  rt::Array<double, 1> cal_avd{"cal_avd"};
};

// Module fc_data: the Franck-Condon tables (rank 0; the arrays marked
// broadcast reach every rank). Kept levels of a mode are numbered from 0.
struct FcData {
  rt::Array<std::int64_t, 1> npoints{"npoints", 3};  // product states per type; broadcast
  rt::Array<double, 1> fcs0{"fcs0", 3};     // product of each mode's lowest kept factor
  rt::Array<double, 1> fcsmax{"fcsmax", 3}; // product of each mode's largest factor
  rt::Array<int, 2> nj{"nj"};               // (cal_nmode, 3) kept levels per mode
  rt::Array<int, 2> uj{"uj"};               // (cal_nmode, 3) scratch of the level decoding
  rt::Array<int, 3> vj{"vj"};               // (0:maxvib, cal_nmode, 3) quantum number of kept level j; broadcast
  rt::Array<std::int64_t, 2> jpoints{"jpoints"};  // (0:cal_nmode, 3) place values; broadcast
  rt::Array<double, 3> fc{"fc"};            // (0:maxvib, cal_nmode, 3) overlap of level v
  rt::Array<double, 3> fc2{"fc2"};          // its square
  rt::Array<double, 3> fc2r{"fc2r"};        // fc2 over fc2m
  rt::Array<double, 2> fc2m{"fc2m"};        // (cal_nmode, 3) largest fc2 of the mode
  rt::Array<double, 3> cal_fc2{"cal_fc2"};  // (0:maxvib, cal_nmode, 3) of kept level j; broadcast
  rt::Array<double, 3> cal_fc2r{"cal_fc2r"};
  rt::Array<double, 3> cal_ene{"cal_ene"};  // level energy above level 0; broadcast
};

// Module node_info: the ranks and the split of the current block.
struct NodeInfo {
  int myid = 0;
  int ierr = 0;
  int numprocs = 1;
  rt::Array<std::int64_t, 1> dstr_num{"dstr_num"};  // (0:numprocs-1) first position in the block
  rt::Array<std::int64_t, 1> dend_num{"dend_num"};  // last position in the block
  rt::Array<std::int64_t, 1> cal_num{"cal_num"};    // product states of each rank
  rt::Array<std::int64_t, 1> str_num{"str_num"};    // first product-state number of each rank
  rt::Array<std::int64_t, 1> end_num{"end_num"};    // last product-state number of each rank
  std::int64_t startblock = 0;
  std::int64_t endblock = 0;
  std::int64_t blocks = 0;   // block length; broadcast
  std::int64_t nblock = 0;   // product states in the current block
};

// Module tran_data: the transitions of the current block. The slice holds
// this rank's share; on rank 0 the block buffers hold its own share at their
// start (computed in place), which is the whole block on one rank; the
// rates of every rank's share arrive in tot_rate. Both are allocated once
// for the largest block of the run and reused block by block.
struct TranData {
  double nod_rate = 0;                              // sum of the slice's positive intensities
  rt::Array<int, 2> nod_tran_vj{"nod_tran_vj"};     // (cal_nmode, share) quantum numbers
  rt::Array<double, 1> nod_tran_ene{"nod_tran_ene"};
  rt::Array<double, 1> nod_tran_fc2{"nod_tran_fc2"};
  rt::Array<double, 1> nod_tran_spec{"nod_tran_spec"};
  rt::Array<double, 1> tot_rate{"tot_rate"};        // (0:numprocs-1), rank 0
  rt::Array<int, 2> tot_tran_vj{"tot_tran_vj"};     // (cal_nmode, blocks), rank 0
  rt::Array<double, 1> tot_tran_ene{"tot_tran_ene"};
  rt::Array<double, 1> tot_tran_fc2{"tot_tran_fc2"};
  rt::Array<double, 1> tot_tran_spec{"tot_tran_spec"};
};

// Everything one process of a run holds.
struct Run {
  InputFile keys;
  rt::Array<double, 1> factorial{"factorial"};  // module arrays: (0:maxvib) n!
  VibData vib;
  CalVibData cal;
  FcData fc;
  NodeInfo node;
  TranData tran;
};

}  // namespace corvane
