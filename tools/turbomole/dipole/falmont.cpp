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
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "rt/array.hpp"
#include "rt/fixed_input.hpp"
#include "rt/format.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/list_input.hpp"
#include "rt/main.hpp"
#include "rt/namelist.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/text_utilities.hpp"
#include "tools/turbomole/dipole/constants.hpp"
#include "tools/turbomole/dipole/turbomole_files.hpp"

namespace falmont {

namespace {

// Every Turbomole file read and every coordinate file written uses unit 1,
// one at a time; the displacement list stays open on unit 2 for the run; the
// DUSH file is read on unit 3.
constexpr int file_unit = 1;
constexpr int list_unit = 2;
constexpr int dush_unit = 3;

constexpr std::size_t name_length = 100;
// Modes 1 to 6 are translations and rotations; file names count the
// vibrations from mode 7 on.
constexpr int first_vibration = 7;

const rt::Format header_integer("(a16,i10)");
const rt::Format header_step("(a16,f10.5,2x,es23.16)");

// A key nothing was assigned to keeps this value, so that it can be told
// from one given blank or zero.
const std::string unset_text(name_length, '\0');
constexpr int unset_integer = std::numeric_limits<int>::min();

struct Keys {
  // &control
  std::string workdir = unset_text;
  std::string fcal = unset_text.substr(0, 4);
  int bdelta = unset_integer;
  int edelta = unset_integer;
  double delta = std::numeric_limits<double>::quiet_NaN();
  int ndipl = 1;
  // &calmodes; an absent allmodes is false
  bool allmodes = false;
  int bmode = unset_integer;
  int emode = unset_integer;
  // &inputfile
  std::string fcoord = unset_text;
  std::string fmodes = unset_text;
  std::string fdush = unset_text;
  std::string fforce = unset_text;
  std::string fredmas = std::string(name_length, ' ');
  // &outputfile
  std::string dfile = unset_text;
  std::string flog = unset_text;

  bool dush_path() const { return fcal == "DUSH"; }
};

// The reference geometry and the displacement of every atom per unit of each
// mass-weighted normal coordinate.
struct Molecule {
  int natom = 0;
  rt::Array<double, 2> x{"x"};                // 3 x natom, bohr
  rt::Array<std::string, 1> symbol{"symbol"};  // lowercased
  rt::Array<double, 3> dispk{"dispk"};         // n3 x 3 x natom
};

Keys read_keys() {
  Keys k;
  rt::Namelist control("control");
  control.add("workdir", k.workdir, name_length)
      .add("fcal", k.fcal, 4)
      .add("bdelta", k.bdelta)
      .add("edelta", k.edelta)
      .add("delta", k.delta)
      .add("ndipl", k.ndipl);
  rt::Namelist calmodes("calmodes");
  calmodes.add("allmodes", k.allmodes).add("bmode", k.bmode).add("emode", k.emode);
  rt::Namelist inputfile("inputfile");
  inputfile.add("fcoord", k.fcoord, name_length)
      .add("fmodes", k.fmodes, name_length)
      .add("fdush", k.fdush, name_length)
      .add("fforce", k.fforce, name_length)
      .add("fredmas", k.fredmas, name_length);
  rt::Namelist outputfile("outputfile");
  outputfile.add("dfile", k.dfile, name_length).add("flog", k.flog, name_length);
  for (rt::Namelist* group : {&control, &calmodes, &inputfile, &outputfile}) group->read(rt::stdin_unit);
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
  for (int a = 1; a <= natom; ++a) {
    m.symbol(a) = "  ";
    rt::ListReader(dush_unit).read(m.x(1, a), m.x(2, a), m.x(3, a), rt::chars(m.symbol(a), 2), mass(a));
    lib::lowercase(m.symbol(a));
    turbomole::getsymbol(m.symbol(a));
  }
  for (int a = 1; a <= natom; ++a) mass(a) = mass(a) * dipole_constants::amu_to_electron_mass;
  turbomole::skip_records(dush_unit, 1);
  const rt::ReadFormat row_format("(" + std::to_string(n3) + "(f16.10,2x))");
  const rt::View<double, 2> cv = c.view();
  for (int i = 1; i <= n3; ++i)
    rt::FixedReader(dush_unit).read(row_format,
                                    rt::View<double, 1>(&c(i, 1), {rt::Bounds{1, n3}}, {cv.stride(2)}, "c"));
  for (int j = 1; j <= n3; ++j)
    for (int a = 1; a <= natom; ++a)
      for (int l = 1; l <= 3; ++l) m.dispk(j, l, a) = c(3 * (a - 1) + l, j) / std::sqrt(mass(a));
  rt::close(dush_unit);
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
  m.dispk.allocate(n3, 3, natom);
  rt::Array<int, 1> nat("nat", natom);
  rt::Array<double, 3> disp("disp", n3, 3, natom);
  rt::Array<double, 1> mass("mass", natom), redmas("redmas", n3), freq("freq", n3);
  m.symbol.fill("  ");
  turbomole::getcoord(file_unit, k.fcoord, natom, m.x, m.symbol, nat);
  turbomole::getmodes(file_unit, k.fmodes, natom, n3, disp);
  turbomole::getreduce(file_unit, k.fforce, natom, n3, mass, redmas, freq);
  if (!rt::is_blank(k.fredmas)) turbomole::getredmas(file_unit, k.fredmas, n3, redmas);
  for (int j = 1; j <= n3; ++j) redmas(j) = redmas(j) * dipole_constants::amu_to_electron_mass;
  for (int a = 1; a <= natom; ++a) lib::lowercase(m.symbol(a));
  for (int j = 1; j <= n3; ++j)
    for (int a = 1; a <= natom; ++a)
      for (int l = 1; l <= 3; ++l) m.dispk(j, l, a) = disp(j, l, a) / std::sqrt(redmas(j));
  return m;
}

// Mode numbers go into the names as j - 6, so the range must start at the
// first vibration; it must end within the 3N modes; and every step must be
// small enough to be written in its name.
void check_range(const Keys& k, int n3) {
  if (k.emode < k.bmode || k.edelta < k.bdelta) return;
  if (k.bmode < first_vibration)
    turbomole::stop_with_message(
        "Error! bmode = " + std::to_string(k.bmode) +
        ": the first mode must be 7 or higher (modes 1 to 6 are translations and rotations). Stop!");
  if (k.emode > n3)
    turbomole::stop_with_message("Error! emode = " + std::to_string(k.emode) + " is larger than the number of modes, " +
                                 std::to_string(n3) + ". Stop!");
  for (int step = k.bdelta; step <= k.edelta; ++step)
    if (turbomole::real2chr(k.delta * step).find('*') != std::string::npos)
      turbomole::stop_with_message("Error! The step " + std::to_string(k.delta * step) +
                                   " is too large for a file name. Stop!");
}

void write_list_header(const Keys& k, int natom, int nfiles) {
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

// The files the run reads against those it writes: the displacement list,
// the reference geometry and every displaced geometry, in workdir.
void require_inputs_apart_from_outputs(const Keys& k, const std::string& workdir) {
  const auto given = [](const std::string& name) {
    return name == unset_text ? std::string() : std::string(rt::trim(name));
  };
  std::vector<rt::NamedFile> inputs = {{"The standard input", rt::standard_input_path}};
  if (k.dush_path())
    inputs.push_back({"fdush", given(k.fdush)});
  else
    inputs.insert(inputs.end(), {{"fcoord", given(k.fcoord)},
                                 {"fmodes", given(k.fmodes)},
                                 {"fforce", given(k.fforce)},
                                 {"fredmas", given(k.fredmas)}});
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

  const Molecule m = k.dush_path() ? read_dush(k.fdush) : read_turbomole(k);
  const int natom = m.natom, n3 = 3 * natom;
  if (k.allmodes) {
    k.bmode = first_vibration;
    k.emode = n3;
  }
  check_range(k, n3);
  const int nfiles = (k.emode - k.bmode + 1) * (k.edelta - k.bdelta + 1) * 2 + 1;

  require_inputs_apart_from_outputs(k, workdir);

  const auto in_workdir = [&](const std::string& name) { return workdir + "/" + name; };
  rt::open_write(list_unit, in_workdir(std::string(rt::trim(k.dfile))), rt::WriteMode::atomic);
  write_list_header(k, natom, nfiles);
  turbomole::writecoord(file_unit, in_workdir("orig.coord"), natom, m.x, m.symbol);
  rt::write_line(list_unit, "orig");

  rt::Array<double, 2> xp("xp", 3, natom), xm("xm", 3, natom);
  for (int step = k.bdelta; step <= k.edelta; ++step) {
    const double d = k.delta * step;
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

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>&) { falmont::run(); });
}
