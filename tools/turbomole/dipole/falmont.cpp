// falmont < input: geometries displaced along normal modes, for a
// finite-difference scan of transition dipoles.
//
// Standard input holds four namelist groups, in this order: &control
// (workdir, fcal, bdelta, edelta, delta, ndipl), &calmodes (allmodes, bmode,
// emode), &inputfile (fcoord, fmodes, fforce, fredmas, fdush) and
// &outputfile (dfile, flog). The reference geometry and the modes come from
// Turbomole files (coordinate file, normal-mode file, vibrational-analysis
// output, optionally a reduced-mass file), or, when fcal is "DUSH", from one
// DUSH file. Into workdir go the reference geometry orig.coord, for every
// step multiple k = bdelta..edelta and mode j = bmode..emode the geometries
// displaced by +k*delta and -k*delta along the mass-weighted normal
// coordinate of mode j, and the displacement list dfile, which falquin reads.
//
// The displacement list: nine header records of a 16-character label and a
// value in columns 17 to 26 (i10; the step as f10.5), then "orig", then for
// each k (outer) and j (inner) the plus and the minus name. The step record
// carries the step once more after column 26, at full precision
// ("(2x,es23.16)"), so that falquin divides by the step the geometries were
// made with and not by its five-decimal print; readers of the fixed columns
// see the record as before.
#include <sys/statvfs.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "geometry/usable_values.hpp"
#include "rt/array.hpp"
#include "rt/fixed_input.hpp"
#include "rt/format.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/labelled_table.hpp"
#include "rt/list_input.hpp"
#include "rt/main.hpp"
#include "rt/namelist.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/text_utilities.hpp"
#include "tools/turbomole/dipole/constants.hpp"
#include "tools/turbomole/dipole/falmont_keys.hpp"
#include "tools/turbomole/dipole/turbomole_files.hpp"

namespace falmont {

namespace {

// Every Turbomole file read and every coordinate file written uses unit 1,
// one at a time; the displacement list stays open on unit 2 for the run; the
// DUSH file is read on unit 3.
constexpr int file_unit = 1;
constexpr int list_unit = 2;
constexpr int dush_unit = 3;

// Modes 1 to 6 are translations and rotations; file names count the
// vibrations from mode 7 on.
constexpr int first_vibration = 7;

const rt::Format header_integer("(a16,i10)");
const rt::Format header_step("(a16,f10.5,2x,es23.16)");
// The number fields of the list's step record and of a coordinate record
// (turbomole::writecoord).
const rt::NumberField step_field("f10.5");
const rt::NumberField full_step_field("es23.16");
const rt::NumberField coordinate_field("f20.14");

// The bytes of a coordinate file of natom atoms: "$coord", one 72-column
// record per atom, "$user-defined bonds", "$end", each with its line end.
constexpr std::int64_t coord_file_fixed_bytes = 7 + 20 + 5;
constexpr std::int64_t coord_record_bytes = 73;
// The list's nine header records: eight of 26 columns and the step record
// of 51, each with its line end; then "orig".
constexpr std::int64_t list_header_bytes = 8 * 27 + 52 + 5;
// falquin reads the number of files into an integer of 32 bits.
constexpr std::int64_t largest_file_count = std::numeric_limits<int>::max();

// The reference geometry and the displacement of every atom per unit of each
// mass-weighted normal coordinate.
struct Molecule {
  int natom = 0;
  rt::Array<double, 2> x{"x"};                // 3 x natom, bohr
  rt::Array<std::string, 1> symbol{"symbol"};  // lowercased
  rt::Array<double, 3> dispk{"dispk"};         // n3 x 3 x natom
  // The Turbomole path divides mode j by the square root of its reduced
  // mass (amu, as read), the DUSH path each atom by that of its mass.
  rt::Array<double, 1> redmas{"redmas"};
  std::string geometry_file;  // where x was read
  std::string redmas_file;    // where the reduced masses were read
};

Keys read_keys() {
  Keys k;
  for (rt::Namelist& group : key_groups(k)) group.read(rt::stdin_unit);
  return k;
}

// The keys the chosen path needs must have been given.
void check_keys_given(const Keys& k) {
  std::vector<std::pair<std::string, bool>> needed = {
      {"fcal (&control)", k.fcal != unset_text.substr(0, 4)},
      {"bdelta (&control)", k.bdelta != unset_integer},
      {"edelta (&control)", k.edelta != unset_integer},
      {"delta (&control)", !std::isnan(k.delta)},
      {"dfile (&outputfile)", k.dfile != unset_text},
  };
  if (!k.allmodes) {
    needed.emplace_back("bmode (&calmodes)", k.bmode != unset_integer);
    needed.emplace_back("emode (&calmodes)", k.emode != unset_integer);
  }
  if (k.fcal != unset_text.substr(0, 4) && k.dush_path()) {
    needed.emplace_back("fdush (&inputfile)", k.fdush != unset_text);
  } else {
    needed.emplace_back("fcoord (&inputfile)", k.fcoord != unset_text);
    needed.emplace_back("fmodes (&inputfile)", k.fmodes != unset_text);
    needed.emplace_back("fforce (&inputfile)", k.fforce != unset_text);
  }
  for (const auto& [key, given] : needed)
    if (!given) turbomole::stop_with_message("Error! The key " + key + " is not given. Stop!");
  // falquin takes the ndipl-th excited state of every output.
  if (k.ndipl < 1)
    turbomole::stop_with_message("Error! ndipl = " + std::to_string(k.ndipl) +
                                 ": the excited state counts from 1. Stop!");
}

void require_atoms(int natom, std::string_view file) {
  if (natom < 1) turbomole::stop_with_message("Error! No atoms in " + rt::quoted(rt::trim(file)) + ". Stop!");
}

// The DUSH file: the atom count; per atom x, y, z (bohr), symbol and mass
// (amu); one record skipped; then row i = 1..3N of the mass-weighted mode
// matrix, 3N values in fields of 18 columns (16 of them read, 10 implied
// decimals). Column j is mode j.
Molecule read_dush(const std::string& fdush) {
  Molecule m;
  turbomole::open_existing(dush_unit, fdush);
  rt::ListReader(dush_unit).read(m.natom);
  require_atoms(m.natom, fdush);
  const int natom = m.natom, n3 = 3 * natom;
  m.x.allocate(3, natom);
  m.symbol.allocate(natom);
  m.dispk.allocate(n3, 3, natom);
  rt::Array<double, 1> mass("mass", natom);
  rt::Array<double, 2> c("c", n3, n3);
  // The modes are divided by the square root of each atom's mass. Each
  // atom's row holds x, y, z, the symbol and the mass, and no row may
  // repeat the one above it (a line doubled, or two atoms at one place).
  rt::LabelledTable atoms(dush_unit, "the atom rows");
  for (int a = 1; a <= natom; ++a) {
    atoms.next("the row of atom ", a);
    atoms.require_words(5, "x, y, z, the element symbol and the mass");
    atoms.require_not_repeated("two atoms at one place");
    for (int k = 1; k <= 3; ++k) m.x(k, a) = atoms.real(k, std::string(1, "xyz"[k - 1]));
    m.symbol(a) = rt::fit(atoms.word(4), 2);
    mass(a) = atoms.real(5, "the mass");
    const std::string atom = "atom " + std::to_string(a);
    for (int k = 1; k <= 3; ++k)
      lib::require_usable(lib::AtomValue::coordinate, m.x(k, a), turbomole::where_read(dush_unit, 0),
                          std::string("the ") + "xyz"[k - 1] + " coordinate of " + atom + ", in bohr");
    lib::require_usable(lib::AtomValue::mass, mass(a), turbomole::where_read(dush_unit, 0),
                        "the mass of " + atom + ", in amu");
    lib::lowercase(m.symbol(a));
    turbomole::getsymbol(m.symbol(a));
  }
  atoms.require_no_row_again(0, natom);
  for (int a = 1; a <= natom; ++a) mass(a) = mass(a) * dipole_constants::amu_to_electron_mass;
  turbomole::skip_records(dush_unit, 1);
  const rt::ReadFormat row_format("(" + std::to_string(n3) + "(f16.10,2x))");
  const rt::View<double, 2> cv = c.view();
  // The rows of an orthonormal matrix all differ: a row that repeats the
  // one above it, or stands once more after the last, is a line doubled.
  rt::LabelledTable rows(dush_unit, "the mode matrix");
  for (int i = 1; i <= n3; ++i) {
    rows.next("row ", i);
    rows.require_not_repeated("a line doubled");
    rt::FixedReader::of_last_line(dush_unit).read_row(
        row_format, rt::View<double, 1>(&c(i, 1), {rt::Bounds{1, n3}}, {cv.stride(2)}, "c"));
    for (int j = 1; j <= n3; ++j)
      lib::require_usable_as(lib::AtomValue::mode_coefficient, c(i, j), [&] {
        return std::pair{turbomole::where_read(dush_unit, 0),
                         "coefficient " + std::to_string(i) + " of mode " + std::to_string(j)};
      });
  }
  rows.require_no_row_again(0, n3);
  for (int j = 1; j <= n3; ++j)
    for (int a = 1; a <= natom; ++a)
      for (int l = 1; l <= 3; ++l) m.dispk(j, l, a) = c(3 * (a - 1) + l, j) / std::sqrt(mass(a));
  rt::close(dush_unit);
  m.geometry_file = fdush;
  return m;
}

// The Turbomole files: geometry and symbols, the mode matrix, and the
// reduced masses of the vibrational analysis or of the reduced-mass file.
Molecule read_turbomole(const Keys& k) {
  Molecule m;
  turbomole::getcoordnatom(file_unit, k.fcoord, m.natom);
  require_atoms(m.natom, k.fcoord);
  const int natom = m.natom, n3 = 3 * natom;
  m.x.allocate(3, natom);
  m.symbol.allocate(natom);
  rt::Array<int, 1> nat("nat", natom);
  m.symbol.fill("  ");
  // The coordinate file's atoms first: a row doubled there (its own count
  // grows with it) is refused on its line, before the counts of the three
  // files are compared.
  turbomole::getcoord(file_unit, k.fcoord, natom, m.x, m.symbol, nat);
  turbomole::require_same_atom_count(file_unit, k.fcoord, m.natom, k.fmodes, k.fforce);
  m.dispk.allocate(n3, 3, natom);
  rt::Array<double, 3> disp("disp", n3, 3, natom);
  rt::Array<double, 1> mass("mass", natom), redmas("redmas", n3), freq("freq", n3);
  turbomole::getmodes(file_unit, k.fmodes, natom, n3, disp);
  turbomole::getreduce(file_unit, k.fforce, natom, n3, mass, redmas, freq);
  m.redmas_file = std::string(rt::trim(k.fforce));
  if (!rt::is_blank(k.fredmas)) {
    turbomole::getredmas(file_unit, k.fredmas, n3, redmas);
    m.redmas_file = std::string(rt::trim(k.fredmas));
  }
  m.redmas = redmas;
  m.geometry_file = std::string(rt::trim(k.fcoord));
  for (int j = 1; j <= n3; ++j) redmas(j) = redmas(j) * dipole_constants::amu_to_electron_mass;
  for (int a = 1; a <= natom; ++a) lib::lowercase(m.symbol(a));
  for (int j = 1; j <= n3; ++j)
    for (int a = 1; a <= natom; ++a)
      for (int l = 1; l <= 3; ++l) m.dispk(j, l, a) = disp(j, l, a) / std::sqrt(redmas(j));
  return m;
}

// Mode numbers go into the names as j - 6, so the range must start at the
// first vibration; and it must end within the 3N modes.
void check_range(const Keys& k, int n3) {
  if (k.emode < k.bmode || k.edelta < k.bdelta) return;
  if (k.bmode < first_vibration)
    turbomole::stop_with_message(
        "Error! bmode = " + std::to_string(k.bmode) +
        ": the first mode must be 7 or higher (modes 1 to 6 are translations and rotations). Stop!");
  if (k.emode > n3)
    turbomole::stop_with_message("Error! emode = " + std::to_string(k.emode) + " is larger than the number of modes, " +
                                 std::to_string(n3) + ". Stop!");
}

// The modes written are divided by the square root of their reduced mass
// (Turbomole path): each must be a positive number.
void check_reduced_masses(const Keys& k, const Molecule& m) {
  if (k.dush_path()) return;
  for (int j = k.bmode; j <= k.emode; ++j)
    if (!(m.redmas(j) > 0.0 && std::isfinite(m.redmas(j))))
      turbomole::stop_with_message("Error! Mode " + std::to_string(j) + " has the reduced mass " +
                                   rt::number_text(m.redmas(j)) + " amu in " + rt::quoted(m.redmas_file) +
                                   "; its displacements are divided by the square root of a positive reduced mass."
                                   " Stop!");
}

// What the run writes: the number of files and their bytes, each file also
// rounded up to the blocks of the file system.
struct Plan {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::int64_t disk_bytes = 0;
};

std::int64_t rounded_up(std::int64_t bytes, std::int64_t block) {
  return block > 0 ? (bytes + block - 1) / block * block : bytes;
}

struct FreeSpace {
  std::int64_t block = 0;
  std::int64_t bytes = -1;  // -1: not known
  std::int64_t files = -1;
};

FreeSpace free_space(const std::string& workdir) {
  FreeSpace f;
  struct statvfs s {};
  if (statvfs(workdir.c_str(), &s) != 0) return f;
  f.block = static_cast<std::int64_t>(s.f_frsize != 0 ? s.f_frsize : s.f_bsize);
  f.bytes = static_cast<std::int64_t>(s.f_bavail) * f.block;
  // A file system that does not count its files reports none in all.
  if (s.f_files != 0) f.files = static_cast<std::int64_t>(s.f_favail);
  return f;
}

[[noreturn]] void refuse_plan(const Plan& p, const std::string& workdir, std::string_view why) {
  turbomole::stop_with_message("Error! falmont would write " + std::to_string(p.files) +
                               " coordinate files and their list, " + std::to_string(p.bytes) + " bytes (" +
                               std::to_string(p.disk_bytes) + " bytes on disk), into " + rt::quoted(workdir) + ", " +
                               std::string(why) + ". Give fewer modes (bmode, emode) or steps (bdelta, edelta). Stop!");
}

void require_room(const Plan& p, const FreeSpace& f, const std::string& workdir) {
  if (p.files > largest_file_count)
    refuse_plan(p, workdir, "more than falquin can list (" + std::to_string(largest_file_count) + ")");
  if (f.bytes >= 0 && p.disk_bytes > f.bytes)
    refuse_plan(p, workdir, "which has " + std::to_string(f.bytes) + " bytes free");
  if (f.files >= 0 && p.files + 1 > f.files)
    refuse_plan(p, workdir, "which has room for " + std::to_string(f.files) + " more files");
}

// The files and bytes of the run, from the names and records it writes,
// refused before a file is written when the folder cannot take them. Every
// step must be small enough to be written in its name.
Plan plan_files(const Keys& k, int natom, const std::string& workdir) {
  Plan p;
  const FreeSpace f = free_space(workdir);
  const std::int64_t modes = k.emode >= k.bmode ? std::int64_t{k.emode} - k.bmode + 1 : 0;
  const std::int64_t steps = k.edelta >= k.bdelta ? std::int64_t{k.edelta} - k.bdelta + 1 : 0;
  const std::int64_t coord_bytes = coord_file_fixed_bytes + coord_record_bytes * natom;
  // With the coordinate files alone, before the names are made one by one.
  p.files = modes * steps * 2 + 1;
  p.bytes = p.files * coord_bytes + list_header_bytes;
  p.disk_bytes = p.files * rounded_up(coord_bytes, f.block) + rounded_up(list_header_bytes, f.block);
  require_room(p, f, workdir);

  // The names of one step differ only in their mode number, which takes as
  // many digits in each: one name gives the length of all of them.
  std::int64_t list_bytes = list_header_bytes;
  for (std::int64_t step = k.bdelta; step <= k.edelta && modes > 0; ++step) {
    const double d = k.delta * static_cast<double>(step);
    if (turbomole::real2chr(d).find('*') != std::string::npos)
      turbomole::stop_with_message("Error! The step " + std::to_string(d) + " is too large for a file name. Stop!");
    const std::int64_t name = static_cast<std::int64_t>(turbomole::getfile("p", "", k.bmode - 6, k.emode, d).size());
    list_bytes += 2 * modes * (name + 1);
  }
  p.bytes = p.files * coord_bytes + list_bytes;
  p.disk_bytes = p.files * rounded_up(coord_bytes, f.block) + rounded_up(list_bytes, f.block);
  require_room(p, f, workdir);
  return p;
}

// Every number the run writes must read back: the step in the list and
// each coordinate of every file, checked before the first file is opened.
void check_numbers(const Keys& k, const Molecule& m) {
  const std::string list(rt::trim(k.dfile));
  for (const rt::NumberField* field : {&step_field, &full_step_field})
    rt::require_number(list, k.delta, *field, [&] {
      return std::pair<std::string, std::string>{"the step delta", "It is the key delta of &control."};
    });
  static const char* const axis[] = {"x", "y", "z"};
  for (int a = 1; a <= m.natom; ++a)
    for (int l = 1; l <= 3; ++l)
      rt::require_number("orig.coord", m.x(l, a), coordinate_field, [&] {
        return std::pair<std::string, std::string>{
            std::string("the ") + axis[l - 1] + " coordinate of atom " + std::to_string(a) + " (bohr)",
            "It is read from " + rt::quoted(m.geometry_file) + "."};
      });
  // A coordinate is linear in the step, and the values a field holds are an
  // interval: when the first and the last step fit, so does every one
  // between them.
  if (k.edelta < k.bdelta) return;
  for (const std::int64_t step : {std::int64_t{k.bdelta}, std::int64_t{k.edelta}}) {
    const double d = k.delta * static_cast<double>(step);
    for (int j = k.bmode; j <= k.emode; ++j)
      for (int a = 1; a <= m.natom; ++a)
        for (int l = 1; l <= 3; ++l)
          for (const double sign : {1.0, -1.0}) {
            const double value = m.x(l, a) + sign * d * m.dispk(j, l, a);
            if (coordinate_field.holds(value)) continue;
            const std::string file = turbomole::getfile(sign > 0 ? "p" : "m", "", j - 6, k.emode, d) + ".coord";
            std::string cause = "It is " + rt::number_text(m.x(l, a)) + " from " + rt::quoted(m.geometry_file) +
                                (sign > 0 ? " plus " : " minus ") + rt::number_text(d) + " times " +
                                rt::number_text(m.dispk(j, l, a)) + ", the displacement along mode " +
                                std::to_string(j);
            if (k.dush_path())
              cause += " (the mode of " + rt::quoted(m.geometry_file) + " over the square root of the mass).";
            else
              cause += " (the mode over the square root of its reduced mass " + rt::number_text(m.redmas(j)) +
                       " amu from " + rt::quoted(m.redmas_file) + ").";
            rt::refuse_result(file, std::string("the ") + axis[l - 1] + " coordinate of atom " + std::to_string(a) +
                                        " (bohr)",
                              value, coordinate_field, cause);
          }
  }
}

void write_list_header(const Keys& k, int natom, std::int64_t nfiles) {
  const int n3 = 3 * natom;
  rt::write(list_unit, header_integer, "Begin      Mode:", k.bmode - 6);
  rt::write(list_unit, header_integer, "End        Mode:", k.emode - 6);
  rt::write(list_unit, header_integer, "Begin      Mode:", k.bdelta);
  rt::write(list_unit, header_integer, "End        Mode:", k.edelta);
  rt::write(list_unit, header_step, "Delta          :", k.delta, k.delta);
  rt::write(list_unit, header_integer, "Number of atoms:", natom);
  rt::write(list_unit, header_integer, "Number of modes:", n3 - 6);
  rt::write(list_unit, header_integer, "Number of files:", nfiles);
  rt::write(list_unit, header_integer, "Excited   state:", k.ndipl);
}

// A file key's name without its blanks; a key not given names no file.
std::string given(const std::string& name) { return name == unset_text ? std::string() : std::string(rt::trim(name)); }

// The files of &inputfile that the chosen path reads.
std::vector<rt::NamedFile> input_files(const Keys& k) {
  if (k.dush_path()) return {{"fdush", given(k.fdush)}};
  return {{"fcoord", given(k.fcoord)},
          {"fmodes", given(k.fmodes)},
          {"fforce", given(k.fforce)},
          {"fredmas", given(k.fredmas)}};
}

// The files the run reads against those it writes: the displacement list,
// the reference geometry and every displaced geometry, in workdir.
void require_inputs_apart_from_outputs(const Keys& k, const std::string& workdir) {
  std::vector<rt::NamedFile> inputs = {{"The standard input", rt::standard_input_path}};
  for (rt::NamedFile& in : input_files(k)) inputs.push_back(std::move(in));
  const auto in_workdir = [&](const std::string& name) { return workdir + "/" + name; };
  std::vector<rt::NamedFile> outputs = {{"dfile", in_workdir(given(k.dfile))},
                                        {"", in_workdir("orig.coord")}};
  for (int step = k.bdelta; step <= k.edelta; ++step)
    for (int j = k.bmode; j <= k.emode; ++j)
      for (const char* sign : {"p", "m"})
        outputs.push_back({"", in_workdir(turbomole::getfile(sign, "", j - 6, k.emode, k.delta * step) + ".coord")});
  rt::require_inputs_apart_from_outputs(inputs, outputs);
}

void run() {
  Keys k = read_keys();
  if (k.workdir == unset_text || rt::is_blank(k.workdir)) k.workdir = ".";
  const std::string workdir(rt::trim(rt::adjustl(k.workdir)));
  check_keys_given(k);
  // A directory or an unreadable file is refused as what it is; a missing
  // one by the reader's own stop.
  rt::require_openable_inputs(input_files(k), rt::MissingInputs::left_to_reader);

  const Molecule m = k.dush_path() ? read_dush(k.fdush) : read_turbomole(k);
  const int natom = m.natom, n3 = 3 * natom;
  if (k.allmodes) {
    k.bmode = first_vibration;
    k.emode = n3;
  }
  check_range(k, n3);
  check_reduced_masses(k, m);
  const Plan plan = plan_files(k, natom, workdir);
  rt::write_line(rt::stdout_unit, " falmont writes " + std::to_string(plan.files) + " coordinate files and their list " +
                                      rt::quoted(rt::trim(k.dfile)) + ", " + std::to_string(plan.bytes) +
                                      " bytes in all, into " + rt::quoted(workdir) + ".");
  check_numbers(k, m);

  require_inputs_apart_from_outputs(k, workdir);

  const auto in_workdir = [&](const std::string& name) { return workdir + "/" + name; };
  rt::open_write(list_unit, in_workdir(std::string(rt::trim(k.dfile))), rt::WriteMode::atomic);
  write_list_header(k, natom, plan.files);
  turbomole::writecoord(file_unit, in_workdir("orig.coord"), natom, m.x, m.symbol);
  rt::write_line(list_unit, "orig");

  rt::Array<double, 2> xp("xp", 3, natom), xm("xm", 3, natom);
  for (std::int64_t step = k.bdelta; step <= k.edelta; ++step) {
    const double d = k.delta * static_cast<double>(step);
    for (int j = k.bmode; j <= k.emode; ++j) {
      for (int a = 1; a <= natom; ++a)
        for (int l = 1; l <= 3; ++l) {
          xp(l, a) = m.x(l, a) + d * m.dispk(j, l, a);
          xm(l, a) = m.x(l, a) - d * m.dispk(j, l, a);
        }
      const std::string minus = turbomole::getfile("m", "", j - 6, k.emode, d);
      const std::string plus = turbomole::getfile("p", "", j - 6, k.emode, d);
      turbomole::writecoord(file_unit, in_workdir(plus + ".coord"), natom, xp, m.symbol);
      turbomole::writecoord(file_unit, in_workdir(minus + ".coord"), natom, xm, m.symbol);
      rt::write_line(list_unit, plus);
      rt::write_line(list_unit, minus);
    }
  }
  rt::close(list_unit);
}

}  // namespace

}  // namespace falmont

namespace {

constexpr rt::Usage usage{
    .program = "falmont",
    .text = "Usage: falmont < input\n"
            "  Geometries displaced along normal modes, for transition-dipole\n"
            "  derivatives by finite differences. Reads the groups &control, &calmodes,\n"
            "  &inputfile and &outputfile from standard input (Turbomole coordinate,\n"
            "  mode and vibrational-analysis files, or one DUSH file). Writes into\n"
            "  workdir orig.coord, p<mode>_<step>.coord, m<mode>_<step>.coord and the\n"
            "  displacement list dfile that falquin reads.\n"
            "  Keys and files: README.md, section \"falmont, falquin, falbrek:\n"
            "  transition-dipole derivatives\".\n",
    .standard_input = "the groups &control, &calmodes, &inputfile and &outputfile"};

}  // namespace

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, usage, [](const std::vector<std::string>&) { falmont::run(); });
}
