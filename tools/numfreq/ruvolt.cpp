/*
 * Turns the outputs of a finished displacement scan into derivatives of the coupling vector along
 * normal modes. The list of names is checked first and yields the atom count that sizes the later
 * arrays. The ground-state output then gives the modes, the reference output the undisplaced
 * coupling, and each displaced output fills one 3 x natom block of the five-index array r.
 * Differences across the last index of r form a Cartesian Jacobian, which two matrix products
 * carry into the modes. Results are written last, so a refusal while reading leaves earlier result
 * files as they were. Atoms, axes, modes and list entries count from 1, the vectors behind them
 * from 0, hence the many e - 1.
 */
#include "tools/numfreq/ruvolt.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "geometry/usable_values.hpp"
#include "math/diag_symm.hpp"
#include "qm/formats/turbomole_sections.hpp"
#include "qm/output_file.hpp"
#include "qm/qm_file.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "tools/numfreq/constants.hpp"
#include "tools/numfreq/error.hpp"
#include "tools/numfreq/result_files.hpp"

namespace numfreq {

namespace {

constexpr std::string_view block_heading = "ATOM";
// The coupling rows hold five atoms each, after five characters of label.
constexpr int atoms_per_block = 5;
constexpr std::size_t row_label_length = 5;

// Each Cartesian coordinate has a displacement on each side: minus and plus.
constexpr int sides = 2;

// Does not return, and callers rely on it: plan_scan dereferences an optional right after refusing
// the empty case.
[[noreturn]] void refuse(const std::string& message) {
  rt::write_line(rt::stdout_unit, message);
  rt::error_exit(rt::exit_data_error);
}

// e counts from 1 and must lie within the list. The comma at the end belongs to the sentence the
// callers continue.
std::string entry_text(const Scan& scan, int e) {
  return "entry " + std::to_string(e) + " of files.out, '" + scan.names[static_cast<std::size_t>(e - 1)] + "',";
}

// axis must be 1 to 3. The letter is appended as a character because the left operand is already a
// std::string: atom 2, axis 2 gives "atom 2 along y".
std::string coordinate_text(int atom, int axis) {
  return "atom " + std::to_string(atom) + " along " + "xyz"[axis - 1];
}

const char* side_text(bool plus) { return plus ? "positive" : "negative"; }

// A reader that found nothing leaves its outputs as they were (zero): the
// run would go on with masses, a Hessian or couplings the file never held.
void require_read(const char* file, int info, std::string_view what) {
  // The file type is looked up only after a failure, to tell a file of the wrong program from a
  // Turbomole output that lacks the section.
  if (info == 0) return;
  std::string type(100, ' '), version(100, ' ');
  int type_info = 0;
  lib::qm_file_type(file, type, version, type_info);
  refuse(" Error! No " + std::string(what) + " can be read from '" + file + "' (file type: " +
         (type_info < 0 ? std::string("not recognised") : std::string(rt::trim(type))) +
         "). It must be a Turbomole output that begins with its program banner. Stop!");
}

// The geometry (bohr) and the masses (amu) a file gives its atoms must be
// numbers a file can mean (lib/geometry/usable_values.hpp): a mass of 1e308
// would give its atom's modes 0.00 cm-1 and their couplings 0.
void require_usable_atoms(const char* file, const rt::Array<double, 2>& x, const rt::Array<double, 1>* mass) {
  // mass is null for the reference output: the calculation takes its masses from the ground-state
  // output alone.
  const std::string where = rt::quoted(file);
  for (int a = 1; a <= static_cast<int>(x.extent(2)); ++a) {
    const std::string atom = "atom " + std::to_string(a);
    if (mass != nullptr) lib::require_usable(lib::AtomValue::mass, (*mass)(a), where, "the mass of " + atom + ", in amu");
    for (int k = 1; k <= 3; ++k)
      lib::require_usable(lib::AtomValue::coordinate, x(k, a), where,
                          std::string("the ") + "xyz"[k - 1] + " coordinate of " + atom + ", in bohr");
  }
}

}  // namespace

// Works in two passes. The first files every entry under its coordinate and side and refuses what
// cannot be placed or is placed twice; the second walks the coordinates and refuses gaps. After
// both, each coordinate has exactly one minus and one plus step, which coupling_jacobian takes for
// granted.
Scan plan_scan(std::vector<std::string> names) {
  Scan scan;
  scan.names = std::move(names);
  const int count = static_cast<int>(scan.names.size());
  // A full list has 6N + 1 names and the integer division drops the reference: 13 names give 2
  // atoms. With 12 names the result is still 2 and the second pass finds the gap; with 14 the
  // surplus entry must repeat a side or name an atom out of range, and is refused in the first.
  scan.natom = count / 6;
  const int n3 = 3 * scan.natom;
  if (count >= 1 && scan.names.front() != reference_name)
    refuse(" The first " + entry_text(scan, 1) + " is not the reference name " + std::string(reference_name) + ".");

  // Which entry holds each side of each coordinate (0: none yet).
  std::vector<int> minus_entry(static_cast<std::size_t>(n3) + 1, 0);
  // Zero can mark a free slot because displaced entries start at number 2. Element 0 is padding,
  // so that coordinates index from 1.
  std::vector<int> plus_entry(static_cast<std::size_t>(n3) + 1, 0);
  scan.step_minus.allocate(n3);
  scan.step_plus.allocate(n3);
  scan.displacement.assign(static_cast<std::size_t>(count), Displacement{});
  for (int e = 2; e <= count; ++e) {
    const std::optional<Displacement> d = decode_displaced_name(scan.names[static_cast<std::size_t>(e - 1)]);
    if (!d)
      refuse(" The " + entry_text(scan, e) + " is not a displaced-geometry name (coord-DDD-[xyz][+-]DDD.DDD).");
    // Has to come before the index below is formed: an atom beyond natom would reach past the ends
    // of both tables.
    if (d->atom < 1 || d->atom > scan.natom)
      refuse(" The " + entry_text(scan, e) + " names atom " + std::to_string(d->atom) + ", but a list of " +
             std::to_string(count) + " names covers " + std::to_string(scan.natom) + " atoms.");
    // Atom 2 along y is coordinate 3 * 1 + 2 = 5, the same numbering as the rows and columns of
    // the Hessian.
    const int i = 3 * (d->atom - 1) + d->axis;
    // A reference into the table, not a copy: the assignment after the duplicate test marks the
    // slot as taken for later entries.
    int& holder = d->plus ? plus_entry[static_cast<std::size_t>(i)] : minus_entry[static_cast<std::size_t>(i)];
    if (holder != 0)
      refuse(" Entries " + std::to_string(holder) + " and " + std::to_string(e) + " of files.out both hold the " +
             side_text(d->plus) + " step of " + coordinate_text(d->atom, d->axis) + ".");
    holder = e;
    (d->plus ? scan.step_plus : scan.step_minus)(i) = d->step;
    // Kept per entry as well as per coordinate, since the outputs are later read in list order and
    // each must find its block of r.
    scan.displacement[static_cast<std::size_t>(e - 1)] = *d;
  }

  for (int atom = 1; atom <= scan.natom; ++atom) {
    for (int axis = 1; axis <= 3; ++axis) {
      const int i = 3 * (atom - 1) + axis;
      const int minus = minus_entry[static_cast<std::size_t>(i)];
      const int plus = plus_entry[static_cast<std::size_t>(i)];
      if (minus == 0 && plus == 0)
        refuse(" files.out lists no displacement of " + coordinate_text(atom, axis) + ".");
      // The missing side is 0, so minus + plus is the number of the entry that is present, and
      // plus == 0 makes the text name the side that is absent.
      if (minus == 0 || plus == 0)
        refuse(" The " + entry_text(scan, minus + plus) + " has no partner with the " + side_text(plus == 0) +
               " step of " + coordinate_text(atom, axis) + ".");
      // This difference is the divisor in coupling_jacobian.
      if (scan.step_plus(i) - scan.step_minus(i) == 0.0)
        refuse(" Entries " + std::to_string(minus) + " and " + std::to_string(plus) +
               " of files.out give " + coordinate_text(atom, axis) +
               " two zero steps: no difference can be formed.");
    }
  }
  return scan;
}

// The square roots of the masses are spread over the three coordinates of each atom first, because
// each element of fc needs those of both its row and its column. fc no longer holds the Cartesian
// Hessian afterwards.
GroundModes ground_modes(int natom, rt::Array<double, 2>& fc, const rt::Array<double, 1>& mass_amu) {
  const int n3 = 3 * natom;
  GroundModes modes;
  modes.mass.allocate(natom);
  modes.ratmas.allocate(n3);
  for (int a = 1; a <= natom; ++a) {
    // With masses in electron masses and the Hessian in hartree/bohr^2, the roots of the
    // eigenvalues come out in hartree without a further factor.
    modes.mass(a) = constants::amu_to_electron_mass * mass_amu(a);
    for (int k = 1; k <= 3; ++k) modes.ratmas(3 * (a - 1) + k) = std::sqrt(modes.mass(a));
  }
  // Dividing by both roots keeps a symmetric matrix symmetric, as the diagonalisation needs:
  // between atoms of mass 4 and 9 an element is divided by 2 and by 3.
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) fc(i, j) = fc(i, j) / modes.ratmas(i) / modes.ratmas(j);
  modes.eval.allocate(n3);
  modes.c.allocate(n3, n3);
  // A symmetric matrix of this size converges; the status is not looked at.
  int info = 0;
  lib::diag_symm(n3, fc, modes.eval, modes.c, info);
  modes.freq.allocate(n3);
  // A negative eigenvalue stands for an imaginary frequency and is carried as a negative number:
  // -4e-6 gives -2e-3, where a plain square root would give NaN.
  for (int m = 1; m <= n3; ++m) modes.freq(m) = std::copysign(std::sqrt(std::abs(modes.eval(m))), modes.eval(m));
  return modes;
}

// Weights each component once, then projects the weighted vector on every column of modes.c.
// nacme_x is addressed from its own lower bounds, so a view need not start at 1, but it must have
// 3 rows and a column for each atom of modes.
rt::Array<double, 1> mode_coupling(const GroundModes& modes, lib::ConstArrayRef<double, 2> nacme_x) {
  const int natom = static_cast<int>(modes.mass.extent(1));
  const int n3 = 3 * natom;
  rt::Array<double, 1> nacme_xq_n3("nacme_xq_n3", n3);
  for (int a = 1; a <= natom; ++a)
    for (int k = 1; k <= 3; ++k)
      nacme_xq_n3(3 * (a - 1) + k) =
          nacme_x(nacme_x.lbound(1) + k - 1, nacme_x.lbound(2) + a - 1) / std::sqrt(modes.mass(a));
  rt::Array<double, 1> nacme_q_n3("nacme_q_n3", n3);
  for (int m = 1; m <= n3; ++m) {
    // Column m of c is mode m. A weighted vector (3, 4) on a column (0.6, 0.8) gives 1.8 + 3.2 =
    // 5.
    double sum = 0.0;
    for (int i = 1; i <= n3; ++i) sum = sum + nacme_xq_n3(i) * modes.c(i, m);
    nacme_q_n3(m) = sum;
  }
  return nacme_q_n3;
}

// Moves forward through the file only, so the order of the searches matters: the heading first,
// then one "ATOM" line per block, then the closing line. nacme is filled as rows are read, before
// the output is known to be complete.
void read_displaced_coupling(const std::string& entry, int natom, rt::View<double, 2> nacme) {
  lib::qm::OutputFile file(entry + ".log", "couplings");
  if (!file.find(coupling_heading)) error(1, entry, coupling_heading);
  double values[atoms_per_block];
  for (int ib = 1; ib <= natom; ib += atoms_per_block) {
    // The last block may be narrower. With 7 atoms the blocks are 1 to 5 and 6 to 7, and the
    // second asks for two numbers per row.
    const int ie = std::min(ib + atoms_per_block - 1, natom);
    // A block that never comes ends the run here instead of reading
    // whatever rows follow a later "ATOM".
    if (!file.find(block_heading)) error(1, entry, block_heading);
    for (int k = 1; k <= 3; ++k) {
      file.next_line();
      file.read_from_text(std::string_view(file.line()).substr(row_label_length), 0,
                          std::span<double>(values, static_cast<std::size_t>(ie - ib + 1)));
      // values restarts at 0 in each block: in the block that begins at atom 6, atom 7 is
      // values[1].
      for (int b = ib; b <= ie; ++b) nacme(k, b) = values[b - ib];
    }
  }
  // egrad ends its output with its closing line: without it the output is
  // cut, perhaps inside the rows just read.
  file.require_closing_line(lib::qm::turbomole::all_done, "the coupling rows");
}

// Column i comes from the two outputs in which coordinate i was moved. Elements (j, i) and (i, j)
// thus rest on different calculations, and the matrix is not made symmetric.
rt::Array<double, 2> coupling_jacobian(const Scan& scan, const rt::Array<double, 5>& r,
                                       lib::ConstArrayRef<double, 1> ratmas) {
  const int natom = scan.natom;
  const int n3 = 3 * natom;
  // The loops below index ratmas from its lower bound up to n3 elements, which this guarantees.
  lib::require_size(ratmas, n3);
  rt::Array<double, 2> dr("dr", n3, n3);
  for (int a = 1; a <= natom; ++a) {
    for (int ix = 1; ix <= 3; ++ix) {
      const int i = 3 * (a - 1) + ix;
      // Each coordinate over the distance between its own two steps: the
      // sign and size of every step count, not those of one entry.
      const double distance = scan.step_plus(i) - scan.step_minus(i);
      for (int b = 1; b <= natom; ++b) {
        for (int k = 1; k <= 3; ++k) {
          const int j = 3 * (b - 1) + k;
          const double difference = r(k, b, ix, a, 2) - r(k, b, ix, a, 1);
          // Couplings of 0.51 and 0.49 at steps +0.02 and -0.02 give 0.02 / 0.04 = 0.5 before
          // weighting. The root for j weights the coupling component, as in mode_coupling; the
          // root for i weights the displacement.
          dr(j, i) = difference / distance / ratmas(ratmas.lbound(1) + j - 1) / ratmas(ratmas.lbound(1) + i - 1);
        }
      }
    }
  }
  return dr;
}

// Forming dr c as an intermediate makes this two products of order n^3 instead of one fourfold
// loop. The size checks come first because the element accesses below are unchecked.
rt::Array<double, 2> mode_basis(lib::ConstArrayRef<double, 2> c, lib::ConstArrayRef<double, 2> dr) {
  const int n = static_cast<int>(c.extent(1));
  lib::require_size(c, n, n);
  lib::require_size(dr, n, n);
  const rt::index_t cr = c.lbound(1) - 1, cc = c.lbound(2) - 1;
  const rt::index_t dr0 = dr.lbound(1) - 1, dc0 = dr.lbound(2) - 1;
  // dr c first, column by column, each sum over i in rising order.
  rt::Array<double, 2> dr_c("dr c", n, n);
  for (int l = 1; l <= n; ++l) {
    // Walks column l through a raw pointer, which relies on the first index running fastest in
    // memory. The loop adds to what is there, so the new array has to start at zero.
    double* out = &dr_c(1, l);
    for (int i = 1; i <= n; ++i) {
      const double cil = c.unchecked(cr + i, cc + l);
      for (int j = 1; j <= n; ++j) out[j - 1] = out[j - 1] + dr.unchecked(dr0 + j, dc0 + i) * cil;
    }
  }
  rt::Array<double, 2> drkl("drkl", n, n);
  for (int l = 1; l <= n; ++l) {
    for (int m = 1; m <= n; ++m) {
      double sum = 0.0;
      for (int j = 1; j <= n; ++j) sum = sum + c.unchecked(cr + j, cc + m) * dr_c.unchecked(j, l);
      drkl(m, l) = sum;
    }
  }
  return drkl;
}

namespace {

// What a result that is no number may come from: the largest coupling read
// (or the first that is not finite) of the displaced outputs and of the
// reference output, with where it stands.
std::string largest_couplings(const Scan& scan, const rt::Array<double, 5>& r, const rt::Array<double, 2>& nacme_x) {
  // A value that is not finite ranks above every finite one, so it is the one reported.
  const auto size = [](double v) { return std::isfinite(v) ? std::abs(v) : HUGE_VAL; };
  // Starting below zero lets even a coupling of exactly 0 be recorded, so the text names a place
  // when all values are zero.
  double displaced = -1.0, reference = -1.0;
  std::string displaced_where, reference_where;
  const int natom = scan.natom;
  for (int e = 2; e <= static_cast<int>(scan.names.size()); ++e) {
    const Displacement& d = scan.displacement[static_cast<std::size_t>(e - 1)];
    for (int b = 1; b <= natom; ++b)
      for (int k = 1; k <= 3; ++k) {
        const double v = r(k, b, d.axis, d.atom, d.plus ? 2 : 1);
        // Equal sizes are skipped, so the first of several largest values, or the first non-finite
        // one, stays.
        if (size(v) <= displaced) continue;
        displaced = size(v);
        displaced_where = rt::number_text(v) + " (atom " + std::to_string(b) + ", " + "xyz"[k - 1] + ", in '" +
                          scan.names[static_cast<std::size_t>(e - 1)] + ".log')";
      }
  }
  for (int b = 1; b <= natom; ++b)
    for (int k = 1; k <= 3; ++k) {
      if (size(nacme_x(k, b)) <= reference) continue;
      reference = size(nacme_x(k, b));
      reference_where = rt::number_text(nacme_x(k, b)) + " (atom " + std::to_string(b) + ", " + "xyz"[k - 1] + ")";
    }
  return "The largest coupling read is " + displaced_where + " among the displaced outputs and " + reference_where +
         " in '" + reference_coupling_output + "'.";
}

}  // namespace

void ruvolt_main(const std::vector<std::string>& /*args*/) {
  const Scan scan = plan_scan(read_file_list(std::string(file_list_name)));
  std::vector<rt::NamedFile> inputs = {{"The list", std::string(file_list_name)},
                                       {"The ground-state output", ground_state_output},
                                       {"The reference coupling output", reference_coupling_output}};
  // Starts at 1 because the reference coupling is read from ../egrad.out, not from a log named
  // after the first entry. names[1] is reported as entry 2.
  for (std::size_t e = 1; e < scan.names.size(); ++e)
    inputs.push_back({"The output of entry " + std::to_string(e + 1) + " of files.out", scan.names[e] + ".log"});
  std::vector<rt::NamedFile> outputs;
  for (const char* name : result_file_names) outputs.push_back({"", name});
  rt::require_inputs_apart_from_outputs(inputs, outputs);
  const int natom = scan.natom;
  const int n3 = 3 * natom;
  int info = 0;

  rt::Array<double, 2> fc("fc", n3, n3);
  rt::Array<double, 2> x0("x0", 3, natom);
  rt::Array<double, 1> mass_amu("mass", natom);
  lib::qm_file_fc(ground_state_output, natom, fc, info);
  // info is shared by all the readers, so it is tested after each call, before the next one
  // overwrites it.
  require_read(ground_state_output, info, "force constants");
  lib::qm_file_coord(ground_state_output, natom, x0, info);
  require_read(ground_state_output, info, "geometry");
  lib::qm_file_mass(ground_state_output, natom, mass_amu, info);
  require_read(ground_state_output, info, "atomic masses");
  // The ground state is told as kvx tells a state: refused where the file is
  // cut after a step that may give another state, read with the same
  // warning where it only lacks its program's closing line.
  if (const std::string warning = lib::qm_file_state_told(ground_state_output, ground_state_output); !warning.empty())
    rt::write_line(rt::stdout_unit, warning);
  // Both value checks stand before ground_modes, which divides by the roots of the masses and
  // overwrites fc.
  require_usable_atoms(ground_state_output, x0, &mass_amu);
  lib::require_usable_force_constants(ground_state_output, natom, fc);
  const GroundModes modes = ground_modes(natom, fc, mass_amu);

  // coord only has to pass the check below: the distances between displaced geometries come from
  // the names in files.out.
  rt::Array<double, 2> coord("coord", 3, natom);
  rt::Array<double, 2> nacme_x("nacme_x", 3, natom);
  rt::Array<double, 2> tranele("tranele", 3, natom);
  double e_vert = 0.0;
  lib::qm_file_coord(reference_coupling_output, natom, coord, info);
  require_read(reference_coupling_output, info, "geometry");
  require_usable_atoms(reference_coupling_output, coord, nullptr);
  lib::qm_file_nacme(reference_coupling_output, natom, nacme_x, tranele, e_vert, info, lib::NacmeVariant::ruvolt);
  require_read(reference_coupling_output, info, "non-adiabatic couplings");
  const rt::Array<double, 1> nacme_q_n3 = mode_coupling(modes, nacme_x);

  // Indices are component, atom, displaced axis, displaced atom and side. One output is therefore
  // a contiguous 3 x natom block.
  rt::Array<double, 5> r("r", 3, natom, 3, natom, sides);
  for (int e = 2; e <= static_cast<int>(scan.names.size()); ++e) {
    const Displacement& d = scan.displacement[static_cast<std::size_t>(e - 1)];
    const int s = d.plus ? 2 : 1;
    // A window on r itself, so the reader stores straight into it. The strides 1 and 3 put
    // component 2 of atom 4 at offset 1 + 3 * 3 = 10 from the block's start.
    const rt::View<double, 2> block(&r(1, 1, d.axis, d.atom, s), {rt::Bounds{1, 3}, rt::Bounds{1, natom}}, {1, 3},
                                    "r");
    read_displaced_coupling(scan.names[static_cast<std::size_t>(e - 1)], natom, block);
  }

  const rt::Array<double, 2> dr = coupling_jacobian(scan, r, modes.ratmas);
  const rt::Array<double, 2> drkl = mode_basis(modes.c, dr);
  // The text on the largest couplings is built on every run, before the call, and serves only if a
  // result cannot be printed.
  write_result_files(modes.freq, nacme_q_n3, drkl, largest_couplings(scan, r, nacme_x));
}

}  // namespace numfreq
