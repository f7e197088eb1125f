#include "kvx/kvx_cart/kvx_cart_main.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "kvx/kvx_cart/candidate_score.hpp"
#include "kvx/kvx_cart/constants.hpp"
#include "kvx/kvx_cart/eckart.hpp"
#include "kvx/kvx_cart/getbon.hpp"
#include "kvx/kvx_cart/inertm.hpp"
#include "kvx/kvx_cart/talvo.hpp"
#include "kvx/kvx_cart/vibrational_analysis.hpp"
#include "kvx/kvx_cart/write_kvx.hpp"
#include "kvx/kvx_cart/writegses.hpp"
#include "math/rotn.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/namelist.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "tools/turbomole/dipole/turbomole_files.hpp"

namespace kvx_cart {

namespace {

// Representation labels a vibrational-analysis output may list.
constexpr int max_representations = 32;

// What one state's files give, in the state's principal-axis frame once
// read_state has finished.
struct CartState {
  rt::Array<double, 2> x{"x"};            // 3 x natom, bohr
  rt::Array<double, 2> x_read{"x_read"};  // 3 x natom, bohr, as the coordinate file gives it
  rt::Array<double, 3> disp{"disp"};      // n3 x 3 x natom, as the mode file gives it
  rt::Array<double, 2> c{"c"};            // n3 x n3: mass-weighted unit modes, atom by atom
  rt::Array<double, 1> mass{"mass"};      // natom, amu
  rt::Array<double, 1> massau{"massau"};  // natom, electron masses
  rt::Array<double, 1> ratmas{"ratmas"};  // n3: sqrt(massau) of each coordinate's atom
  rt::Array<double, 1> redmas{"redmas"};  // n3, electron masses
  int nr = 0;
  rt::Array<std::string, 1> nmrep{"nmrep"};  // 32
  rt::Array<bool, 2> bond{"bond"};           // natom x natom
  int handedness = 1;                        // of the turn into the frame: +1 proper, -1 a reflection
};

// The run's sizes and the arrays both states share.
struct Run {
  int natom = 0;
  int n3 = 0;
  CartState state[2];
  // Each coordinate read overwrites the symbols and atomic numbers, so after
  // both states are read they are state 2's.
  rt::Array<std::string, 1> symbols{"symbols"};
  rt::Array<int, 1> nat{"nat"};
  rt::Array<double, 2> freq{"freq"};        // n3 x 2, cm-1 as read
  rt::Array<std::string, 2> symm{"symm"};   // n3 x 2
  rt::Array<int, 3> order{"order"};         // n3 x 2 x 2, the identity
};

void allocate(Run& run) {
  const int natom = run.natom, n3 = run.n3;
  for (CartState& st : run.state) {
    st.x.allocate(3, natom);
    st.disp.allocate(n3, 3, natom);
    st.c.allocate(n3, n3);
    st.mass.allocate(natom);
    st.massau.allocate(natom);
    st.ratmas.allocate(n3);
    st.redmas.allocate(n3);
    st.nmrep.allocate(max_representations);
    st.bond.allocate(natom, natom);
  }
  run.symbols.allocate(natom);
  run.nat.allocate(natom);
  run.freq.allocate(n3, 2);
  run.symm.allocate(n3, 2);
  run.order.allocate(n3, 2, 2);
}

[[noreturn]] void refuse(const std::string& message) {
  rt::write_line(rt::stdout_unit, " " + message);
  rt::error_exit(rt::exit_data_error);
}

// File i of a pair of names, quoted, as messages show it.
std::string file(const rt::Array<std::string, 1>& files, int i) { return rt::quoted(rt::trim(files(i))); }

// Both states are sized by state 1's coordinate file: state 2's must hold as
// many atoms, and the same elements in the same order.
void require_same_molecule(const Control& k, int count, int natom) {
  if (count == natom) return;
  refuse("The coordinate files " + file(k.fcoord, 1) + " and " + file(k.fcoord, 2) +
         " hold different numbers of atoms: " + std::to_string(natom) + " and " + std::to_string(count) + ". Stop!");
}

void require_same_elements(const Control& k, const rt::Array<int, 1>& nat1, const rt::Array<int, 1>& nat2) {
  for (int a = 1; a <= static_cast<int>(nat1.extent(1)); ++a)
    if (nat1(a) != nat2(a))
      refuse("Atom " + std::to_string(a) + " is element " + std::to_string(nat1(a)) + " in " +
             file(k.fcoord, 1) + " but element " + std::to_string(nat2(a)) + " in " +
             file(k.fcoord, 2) + ": the two files must list the same atoms in the same order. Stop!");
}

// The mass-weighted unit mode vectors, one per column of c, atom by atom.
// A reduced mass that is not positive (a mode block the output does not
// have, or a broken value) or a mode vector of zero length has no such
// vector.
void build_modes(const Control& k, int i, Run& run) {
  CartState& st = run.state[i - 1];
  const int natom = run.natom, n3 = run.n3;
  std::vector<double> displ(static_cast<std::size_t>(n3));
  for (int j = 1; j <= n3; ++j) {
    if (!(st.redmas(j) > 0.0 && std::isfinite(st.redmas(j))))
      refuse("Mode " + std::to_string(j) + " has no positive reduced mass in " + file(k.fforce, i) +
             " (a missing mode block?), so it cannot be mass-weighted. Stop!");
    const double r = std::sqrt(st.redmas(j));
    double norm2 = 0.0;
    for (int a = 1; a <= natom; ++a)
      for (int c = 1; c <= 3; ++c) {
        const double dispk = st.disp(j, c, a) / r;
        const double v = std::sqrt(st.massau(a)) * dispk;
        displ[static_cast<std::size_t>(3 * (a - 1) + c - 1)] = v;
        norm2 += v * v;
      }
    const double norm = std::sqrt(norm2);
    if (!(norm > 0.0))
      refuse("Mode " + std::to_string(j) + " of " + file(k.fmodes, i) +
             " has no nonzero component, so it cannot be normalised. Stop!");
    for (int q = 1; q <= n3; ++q) st.c(q, j) = displ[static_cast<std::size_t>(q - 1)] / norm;
  }
}

// Run step 4 for state i: read its files, build its bond table and mode
// vectors, and move it into its principal-axis frame.
void read_state(const Control& k, int i, Run& run) {
  CartState& st = run.state[i - 1];
  const int natom = run.natom, n3 = run.n3;
  int count = 0;
  turbomole::getcoordnatom(coord_unit, k.fcoord(i), count);
  require_same_molecule(k, count, natom);
  turbomole::require_same_atom_count(coord_unit, k.fcoord(i), natom, k.fmodes(i), k.fforce(i));
  const rt::Array<int, 1> nat_before = run.nat;
  turbomole::getcoord(coord_unit, k.fcoord(i), natom, st.x, run.symbols, run.nat, getsymbol_exact);
  if (i == 2) require_same_elements(k, nat_before, run.nat);
  st.x_read = st.x;
  turbomole::getmodes(modes_unit, k.fmodes(i), natom, n3, st.disp);
  getreduce(force_unit, k.fforce(i), natom, n3, st.mass, st.redmas, run.freq.view().column(i),
            run.symm.view().column(i), st.nr, st.nmrep);
  for (int j = 1; j <= n3; ++j)
    if (rt::is_blank(run.symm(j, i))) run.symm(j, i) = "A  ";

  // The bond rules are in angstrom.
  for (double& v : st.x) v *= constants::bohr_to_angstrom;
  getbon(st.x, run.nat, natom, st.bond);
  for (double& v : st.x) v /= constants::bohr_to_angstrom;

  for (int j = 1; j <= n3; ++j) st.redmas(j) *= constants::amu_to_electron_mass;
  for (int a = 1; a <= natom; ++a) {
    st.massau(a) = st.mass(a) * constants::amu_to_electron_mass;
    for (int c = 1; c <= 3; ++c) st.ratmas(3 * (a - 1) + c) = std::sqrt(st.massau(a));
  }
  build_modes(k, i, run);
  st.handedness = inertm(st.x, st.c, natom, n3, run.nat, st.massau, log_unit);
}

// Each state's frame takes its axes with the eigensolver's signs, so the two
// frames can differ by a reflection, which none of the Eckart candidates (all
// proper rotations) can undo. Reversing one axis of state 1 makes the frames
// agree. The axis is x, the largest moment: for a planar molecule the normal
// of its plane, so that its geometry stays as it was.
void match_handedness(Run& run) {
  CartState& g = run.state[0];
  if (g.handedness == run.state[1].handedness) return;
  for (int a = 1; a <= run.natom; ++a) {
    g.x(1, a) = -g.x(1, a);
    for (int j = 1; j <= run.n3; ++j) g.c(3 * a - 2, j) = -g.c(3 * a - 2, j);
  }
  g.handedness = -g.handedness;
}

// What a number of the result files that is no number may come from: the
// largest coordinate and the largest mass the run read (or the first that
// is not finite), with the file and the atom.
std::string input_note(const Control& k, const Run& run) {
  double x_max = -1.0, m_max = -1.0;
  std::string x_where, m_where;
  for (int i = 1; i <= 2; ++i) {
    const CartState& st = run.state[i - 1];
    for (int a = 1; a <= run.natom; ++a) {
      for (int c = 1; c <= 3; ++c) {
        const double v = std::isfinite(st.x_read(c, a)) ? std::fabs(st.x_read(c, a)) : HUGE_VAL;
        if (v <= x_max) continue;
        x_max = v;
        x_where = rt::number_text(st.x_read(c, a)) + " bohr (" + "xyz"[c - 1] + " of atom " + std::to_string(a) +
                  " in " + file(k.fcoord, i) + ")";
      }
      const double m = std::isfinite(st.mass(a)) ? std::fabs(st.mass(a)) : HUGE_VAL;
      if (m <= m_max) continue;
      m_max = m;
      m_where = rt::number_text(st.mass(a)) + " amu (atom " + std::to_string(a) + " in " + file(k.fforce, i) + ")";
    }
  }
  return "The largest coordinate read is " + x_where + ", the largest mass " + m_where + ".";
}

// The Duschinsky matrices and displacements of one candidate.
struct Candidate {
  rt::Array<double, 2> x1;  // state 1 turned by the candidate
  rt::Array<double, 3> ss;  // S(g,e), S(e,g)
  rt::Array<double, 2> dd;  // Dg, De
};

}  // namespace

Control read_control(int unit) {
  Control k;
  k.fcoord(1) = rt::fit("coord-gs", file_name_len);
  k.fcoord(2) = rt::fit("coord-es", file_name_len);
  k.fmodes(1) = rt::fit("modes-gs", file_name_len);
  k.fmodes(2) = rt::fit("modes-es", file_name_len);
  k.fforce(1) = rt::fit("force-gs", file_name_len);
  k.fforce(2) = rt::fit("force-es", file_name_len);
  k.fgauss(1) = rt::fit("coord-gs.com", file_name_len);
  k.fgauss(2) = rt::fit("coord-es.com", file_name_len);
  control_group(k).read(unit);
  return k;
}

rt::Namelist control_group(Control& k) {
  rt::Namelist nl("control");
  nl.add("fcoord", k.fcoord, file_name_len)
      .add("fmodes", k.fmodes, file_name_len)
      .add("fforce", k.fforce, file_name_len)
      .add("fgauss", k.fgauss, file_name_len)
      .add("isorder", k.isorder)
      .add("issymm", k.issymm);
  return nl;
}

namespace {

// The Turbomole files of both states, named by their keys.
std::vector<rt::NamedFile> input_files(const Control& k) {
  std::vector<rt::NamedFile> inputs;
  for (const auto& [key, names] : {std::pair{"fcoord", &k.fcoord}, {"fmodes", &k.fmodes}, {"fforce", &k.fforce}})
    for (int i = 1; i <= 2; ++i)
      inputs.push_back({std::string(key) + "(" + std::to_string(i) + ")", std::string(rt::trim((*names)(i)))});
  return inputs;
}

}  // namespace

void require_inputs_apart_from_outputs(const Control& k) {
  std::vector<rt::NamedFile> inputs = {{"The standard input", rt::standard_input_path}};
  for (rt::NamedFile& in : input_files(k)) inputs.push_back(std::move(in));
  std::vector<rt::NamedFile> outputs;
  // The trace "log" is checked as it is opened, the results now.
  for (const char* name : output_files) outputs.push_back({"", name, std::string_view(name) != "log"});
  rt::require_inputs_apart_from_outputs(inputs, outputs);
}

void kvx_cart_main(const std::vector<std::string>&) {
  const Control k = read_control(rt::stdin_unit);
  require_inputs_apart_from_outputs(k);
  // A directory or an unreadable file is refused as what it is, before the
  // log; a missing one by the reader's own stop.
  rt::require_openable_inputs(input_files(k), rt::MissingInputs::left_to_reader);
  rt::open_write(log_unit, "log", rt::WriteMode::replace);

  Run run;
  turbomole::getcoordnatom(coord_unit, k.fcoord(1), run.natom);
  if (run.natom < 1)
    refuse("The coordinate file " + file(k.fcoord, 1) + " lists no atom. Stop!");
  run.n3 = 3 * run.natom;
  const int natom = run.natom, n3 = run.n3;
  allocate(run);
  for (int q = 1; q <= n3; ++q)
    for (int s = 1; s <= 2; ++s)
      for (int p = 1; p <= 2; ++p) run.order(q, s, p) = q;

  for (int i = 1; i <= 2; ++i) read_state(k, i, run);
  match_handedness(run);
  const CartState& g = run.state[0];
  const CartState& e = run.state[1];

  const lib::EckartCandidates talvot = talvo(natom, g.x, e.x, g.massau, log_unit);

  // Each candidate turns fresh copies of state 1's geometry and modes; the
  // choice keeps its results and the other candidates' are dropped.
  Candidate best{rt::Array<double, 2>("out_x1", 3, natom), rt::Array<double, 3>("out_s", n3, n3, 2),
                 rt::Array<double, 2>("out_d", n3, 2)};
  Candidate trial = best;
  rt::Array<double, 2> c1("c1", n3, n3);
  rt::Array<double, 2> kvx_brask("kvx_brask", n3, n3);
  rt::Array<double, 1> d_brask("d_brask", n3);
  double elammin = 0.0;
  for (int cand = 1; cand <= 4; ++cand) {
    const math::Mat3& t = talvot[static_cast<std::size_t>(cand - 1)];
    trial.x1 = g.x;
    c1 = g.c;
    lib::rotn(natom, t, trial.x1);
    for (int j = 1; j <= n3; ++j) lib::rotn(natom, t, &c1(1, j));
    eckart("Au ", natom, n3, g.ratmas, trial.x1, e.x, c1, e.c, kvx_brask, d_brask, trial.ss, trial.dd);
    const double elamt = getlambda(n3, run.freq.view().column(1), trial.dd.view().column(1));
    if (cand == 1 || displaces(elamt, elammin)) {
      elammin = elamt;
      std::swap(best, trial);
    }
  }

  const std::string cause = input_note(k, run);
  writegses("Au ", natom, best.x1, e.x, g.bond, g.bond, run.symbols, gauss_unit, "kvx.com", cause);
  write_kvx(dus_unit, "kvx.dus", "kvx.mth", "kvx.abs", natom, n3, run.symm.view().column(1),
            run.symm.view().column(2), run.freq, best.ss, best.dd, run.order, cause);
}

}  // namespace kvx_cart
