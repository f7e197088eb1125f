// The record of one electronic state: everything the analysis knows about
// the state, from the names of the files it is read from to its Duschinsky
// results and internal coordinates. A run holds two of them (state 1, the
// initial state; state 2, the final state) in parameters::Run.
//
// The record is plain data: the routines that fill it take it as an argument
// named `this_` (or the pair of records) and read and write its members
// directly. A new record is all zero: numbers 0, logicals false, text fields
// zero bytes, and every resizable array absent. Copying a record copies its
// arrays.
//
// Shapes below: n is the record's own natom, m its own n3. The resizable
// arrays are created by file_class::kvx_allocate (every one marked (n) or (m)
// in its shape, and iqm/iqm3 only for an ONIOM calculation) and
// file_class::int_allocate (bm, ga_factor, b); see state_allocation.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kvx/fixed_text.hpp"
#include "kvx/relation/kvx_ord.hpp"
#include "kvx/sparse_columns.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"

namespace file_class {

// Declared lengths of the text members.
inline constexpr std::size_t file_name_len = rt::file_name_capacity;
inline constexpr std::size_t file_type_len = 100;
inline constexpr std::size_t symbol_len = 2;
inline constexpr std::size_t sym_num_len = 10;
inline constexpr std::size_t irrep_len = 6;
inline constexpr std::size_t ir_name_len = 3;
inline constexpr std::size_t pgrp_len = 6;

// Capacities: the internal coordinates of one state, for which z, zd,
// scales, br, iztype and intdef are created and which they outgrow when a
// state has more (file_class::hold_int_coords); and the symmetry species of
// the largest point group searched (D2h).
inline constexpr int int_coord_capacity = 6000;
inline constexpr int max_species = 8;

// A degenerate set whose basis the pairing turned (degenerate_sets.hpp): its
// rows, and its members as the eigensolver gave them, the mass-weighted
// vectors with their frequencies (hartree). Row a's mode is the turned
// combination; the members' own vectors and frequencies keep the set's
// Hessian, which the rows' frequencies alone no longer hold.
struct TurnedSet {
  std::vector<int> modes;
  std::vector<double> freqs;
  std::vector<std::vector<double>> vectors;
};

struct states {
  // Sizes and settings.
  int n3 = 0;          // 3 * natom
  int natom = 0;       // atoms treated (ONIOM: the high layer only)
  int nqmmm = 0;       // ONIOM: atoms of the whole system
  int start_mode = 0;  // first mode of the coupling norm in the normal-mode basis
  kvx::PairingKeys pairing;  // how the Duschinsky results pair the modes (state 1's copy is read)

  // Energies and scalar results (hartree unless stated).
  double e_vert = 0;   // vertical excitation energy of the coupling data
  double lamt = 0;     // total reorganization energy, Cartesian treatment
  double lamt_c = 0;   // the same, internal-coordinate treatment
  double freqt = 0;    // sum of |freq| over the state's vibrations (modes 7..n3; 6..n3 when it is linear)
  double freqt_c = 0;  // read only by routines without a caller
  rt::Array<double, 1> qe{"states%qe", 2};      // ground and excited energy at this geometry
  rt::Array<double, 1> tdpl{"states%tdpl", 3};  // transition dipole, atomic units
  double tdplr = 0;                             // its length
  double qe_reorg = 0;                          // four-point reorganization energy

  // Files and what they were recognised as.
  std::string ffreq = kvx::zero_text(file_name_len);
  std::string fhess = kvx::zero_text(file_name_len);
  std::string fnacm = kvx::zero_text(file_name_len);
  std::string ftdipd = kvx::zero_text(file_name_len);
  std::string ffreq_type = kvx::zero_text(file_type_len);
  std::string fnacm_type = kvx::zero_text(file_type_len);
  std::string ftdipd_type = kvx::zero_text(file_type_len);
  std::string ffreq_version = kvx::zero_text(file_type_len);
  std::string fnacm_version = kvx::zero_text(file_type_len);
  std::string ftdipd_version = kvx::zero_text(file_type_len);

  // Flags and the reference dipole.
  bool ifoniom = false;        // the frequency file holds an ONIOM calculation
  bool ifoniom_nacme = false;  // the coupling file holds an ONIOM calculation
  bool ifnac = false;          // the coupling data belong to this state (its geometry, or proj_nacme)
  bool ifdip = false;          // the dipole derivatives belong to this state (its geometry, or proj_tdipd)
  bool linear = false;         // the atoms lie on one line: five rigid motions (get_proj_hessian)
  rt::Array<double, 1> dip0{"states%dip0", 3};

  // Atoms, index maps, masses (amu; massau in electron masses) and
  // geometries (bohr).
  rt::Array<int, 1> nat{"states%nat"};         // (n)
  rt::Array<int, 2> ir_idx{"states%ir_idx"};   // (m, 8)
  rt::Array<int, 2> order{"states%order"};     // (m, 2)
  rt::Array<int, 1> iqm{"states%iqm"};         // (n), ONIOM only
  rt::Array<int, 1> iqm3{"states%iqm3"};       // (m), ONIOM only
  rt::Array<double, 1> mass{"states%mass"};    // (n)
  rt::Array<double, 1> mass0{"states%mass0"};  // (n)
  rt::Array<double, 1> massau{"states%massau"};    // (n)
  rt::Array<double, 1> sqtmass{"states%sqtmass"};  // (m)
  rt::Array<double, 2> x{"states%x"};          // (3, n), working frame
  rt::Array<double, 2> x0{"states%x0"};        // (3, n), as read
  rt::Array<double, 2> x_nac{"states%x_nac"};  // (3, n)
  rt::Array<double, 2> x_dip{"states%x_dip"};  // (3, n)

  // Hessians and modes, all (m, m). fcm is the master copy; fc is rebuilt
  // from it by the frame step. c0, cm0, cm1, cmr2, fc1 and fcm1 are
  // allocated but, read by no step, never written (an array never written
  // takes no memory).
  rt::Array<double, 2> fc{"states%fc"};
  rt::Array<double, 2> fc0{"states%fc0"};
  rt::Array<double, 2> fc1{"states%fc1"};
  rt::Array<double, 2> fcm{"states%fcm"};
  rt::Array<double, 2> fcm0{"states%fcm0"};
  rt::Array<double, 2> fcm1{"states%fcm1"};
  rt::Array<double, 2> c{"states%c"};
  rt::Array<double, 2> c0{"states%c0"};
  rt::Array<double, 2> cm{"states%cm"};
  rt::Array<double, 2> cm0{"states%cm0"};
  rt::Array<double, 2> cm1{"states%cm1"};
  rt::Array<double, 2> cmr2{"states%cmr2"};

  // Frequencies (hartree, negative for an imaginary mode), all (m).
  rt::Array<double, 1> freq{"states%freq"};
  rt::Array<double, 1> freq0{"states%freq0"};
  rt::Array<double, 1> freq1{"states%freq1"};
  rt::Array<double, 1> zptlen{"states%zptlen"};
  std::vector<TurnedSet> turned_sets;  // the degenerate sets turned towards the other state

  // Coupling and transition-dipole data; the members ending in 0 keep the
  // data as read.
  rt::Array<double, 2> nacme_x{"states%nacme_x"};      // (3, n)
  rt::Array<double, 3> tdipd_x{"states%tdipd_x"};      // (3, 3, n)
  rt::Array<double, 3> tdipd_xq{"states%tdipd_xq"};    // (3, 3, n)
  rt::Array<double, 2> tdipd_q{"states%tdipd_q"};      // (3, m)
  rt::Array<double, 3> tdipd_x0{"states%tdipd_x0"};    // (3, 3, n)
  rt::Array<double, 3> tdipd_x1{"states%tdipd_x1"};    // (3, 3, n)
  rt::Array<double, 2> tdipd{"states%tdipd"};          // (3, m)
  rt::Array<double, 2> nacme_x0{"states%nacme_x0"};    // (3, n)
  rt::Array<double, 2> nacme_x1{"states%nacme_x1"};    // (3, n)
  double nacme_x_norm = 0;
  double nacme_x_norm0 = 0;
  rt::Array<double, 2> nacme_xq{"states%nacme_xq"};    // (3, n)
  rt::Array<double, 2> nacme_xq0{"states%nacme_xq0"};  // (3, n)
  double nacme_xq_norm = 0;
  double nacme_xq_norm0 = 0;
  rt::Array<double, 1> nacme_xq_n3{"states%nacme_xq_n3"};    // (m)
  rt::Array<double, 1> nacme_xq_n30{"states%nacme_xq_n30"};  // (m)
  rt::Array<double, 1> nacme_q{"states%nacme_q"};            // (m)
  rt::Array<double, 1> nacme_q0{"states%nacme_q0"};          // (m)
  double nacme_q_norm = 0;
  double nacme_q_norm0 = 0;
  rt::Array<double, 2> tranele{"states%tranele"};    // (3, n)
  rt::Array<double, 2> tranele0{"states%tranele0"};  // (3, n)

  // Duschinsky results; the members ending in _c, and s_o, come from the
  // internal-coordinate treatment.
  rt::Array<double, 2> s{"states%s"};      // (m, m)
  rt::Array<double, 2> s_o{"states%s_o"};  // (m, m)
  rt::Array<double, 2> s_c{"states%s_c"};  // (m, m)
  rt::Array<double, 1> d{"states%d"};      // (m) each, from here on
  rt::Array<double, 1> d_c{"states%d_c"};
  rt::Array<double, 1> d_sign_cart{"states%d_sign_cart"};
  rt::Array<double, 1> d0{"states%d0"};
  rt::Array<double, 1> d0_c{"states%d0_c"};
  rt::Array<double, 1> hr{"states%hr"};
  rt::Array<double, 1> hr_c{"states%hr_c"};
  rt::Array<double, 1> lam{"states%lam"};
  rt::Array<double, 1> lam_c{"states%lam_c"};

  // Atom labels, (n) each.
  rt::Array<std::string, 1> symbol{"states%symbol"};    // 2 characters
  rt::Array<std::string, 1> sym_num{"states%sym_num"};  // 10 characters

  // Symmetry data.
  int nrep = 0;
  rt::Array<int, 1> ns{"states%ns", max_species};
  rt::Array<int, 1> nrt{"states%nrt", 2};
  rt::Array<int, 1> nr_lw{"states%nr_lw", max_species};
  rt::Array<int, 1> nr_hi{"states%nr_hi", max_species};
  rt::Array<bool, 1> mirror{"states%mirror", 3};
  rt::Array<int, 3> id3{"states%id3"};  // (3, 3, n)
  rt::Array<int, 5> id9{"states%id9"};  // (5, 3, n, 3, n)
  double symm_tol = 0;
  rt::Array<double, 2> trans_symm{"states%trans_symm"};  // (m, m)
  // The geometry in the frame where trans_symm was found, made by
  // get_enforce_symm. Later frame steps turn x and the Hessians but not the
  // basis; the symmetry-blocked modes fit x onto this to turn the basis along.
  rt::Array<double, 2> x_pgrp{"states%x_pgrp"};  // (3, n)
  rt::Array<std::string, 1> ir_name = kvx::fixed_text_array<1>("states%ir_name", ir_name_len, max_species);
  std::string new_pgrp = kvx::zero_text(pgrp_len);
  rt::Array<std::string, 1> irrep{"states%irrep"};  // (m), 6 characters

  // Internal coordinates.
  int nr = 0;    // all (redundant) internal coordinates
  int nv = 0;    // non-redundant ones: n3 - 6 from the set, then the count the G step keeps
  int nb = 0;    // bond stretches
  int nl = 0;    // linear-bend coordinates, two per straight triple
  int na = 0;    // bends
  int nt = 0;    // proper torsions
  int nit = 0;   // improper torsions
  int nlt = 0;   // torsions about linear bends
  int nlin = 0;  // straight chains (linbon), at most 10
  bool impropt = false;
  rt::Array<int, 1> bond_num{"states%bond_num"};  // (n)
  rt::Array<bool, 2> bond{"states%bond"};         // (n, n)
  rt::Array<double, 1> z{"states%z"};             // (6000 or more, see int_coord_capacity)
  rt::Array<double, 1> zd{"states%zd"};           // (as z)
  rt::Array<double, 1> scales{"states%scales"};   // (as z)
  kvx::SparseColumns br{"states%br"};             // (m, as z), B rows by their non-zero elements
  rt::Array<double, 2> bm{"states%bm"};           // (m, m)
  rt::Array<double, 2> ga_factor{"states%ga_factor"};  // (m, m): ga = ga_factor C^T, C = B M^(-1/2)
  rt::Array<double, 2> b{"states%b"};             // (m, m)
  rt::Array<int, 1> iztype{"states%iztype"};      // (as z)
  rt::Array<int, 2> intdef{"states%intdef"};      // (4, as z)
  rt::Array<int, 2> linbon{"states%linbon"};      // (3, 6000), by straight chain (at most 10)
};

// The rigid motions of a pair of states, the modes that the result files
// number 0 before the vibrations: modes 1 to 5 when both states are linear,
// 1 to 6 otherwise (a molecule bent in one state keeps 3N-6 vibrations).
inline int rigid_modes(const states& state1, const states& state2) { return state1.linear && state2.linear ? 5 : 6; }
// The first vibration of the pair, mode 6 or 7.
inline int first_vibration(const states& state1, const states& state2) { return rigid_modes(state1, state2) + 1; }
// The first vibration of one state's own modes: mode 6 when it is linear,
// mode 7 otherwise.
inline int first_vibration(const states& st) { return st.linear ? 6 : 7; }

}  // namespace file_class
