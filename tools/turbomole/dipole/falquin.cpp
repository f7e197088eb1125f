// falquin [list]: transition-dipole derivatives along normal modes from the
// excited-state outputs computed at falmont's displaced geometries.
//
// The list (default pelvark.out) is falmont's displacement list; each
// geometry's output is its name followed by ".log". From every output the
// transition dipole of excited state ndipl is taken in the velocity and in
// the length representation; all vectors get the sign that makes one
// component, chosen once from the reference length form, non-negative; the
// derivative along mode j is the central difference over the geometries
// displaced by plus and minus one step. Written into the working directory:
//   falquinr.dat    "(i6,3f15.6)": 0 and the reference length form, then
//                   per mode its number and the length-form derivative;
//   falquinv.dat    the same for the velocity form;
//   falquinabs.dat  "(a6,2a15)" nmode, r rep., v rep., then "(i6,2f15.6)"
//                   per mode its number and the norms of both derivatives.
// The three files appear together when the run completes; a run that fails
// leaves earlier ones as they were.
#include <cmath>
#include <string>
#include <vector>

#include "math/vec3.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/main.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "tools/turbomole/dipole/turbomole_files.hpp"

namespace falquin {

namespace {

constexpr std::size_t name_length = 100;

// Written into the working directory: the length and the velocity form,
// and the norms.
constexpr const char* result_files[] = {"falquinr.dat", "falquinv.dat", "falquinabs.dat"};

const rt::Format dipole_row("(i6,3f15.6)");
const rt::Format norm_header("(a6,2a15)");
const rt::Format norm_row("(i6,2f15.6)");

// The derivatives need the geometries one step either side of the
// reference, and every output must be searched for at least one excited
// state.
void check_list(const turbomole::ListHeader& h, const std::string& list) {
  if (h.ndipl < 1)
    turbomole::stop_with_message("Error! The excited state in " + rt::quoted(list) + " is " + std::to_string(h.ndipl) +
                                 "; it counts from 1. Stop!");
  if (h.emode >= h.bmode && (h.bdelta > 1 || h.edelta < 1))
    turbomole::stop_with_message("Error! The list " + rt::quoted(list) + " holds the steps " +
                                 std::to_string(h.bdelta) + " to " + std::to_string(h.edelta) +
                                 "; the derivatives need step 1. Stop!");
}

// A vector whose component im is negative changes the sign of all three.
void align_sign(math::Vec3& v, int im) {
  if (v[static_cast<std::size_t>(im - 1)] < 0)
    for (double& c : v) c = -c;
}

double norm(const math::Vec3& v) { return std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]); }

struct Dipoles {
  math::Vec3 length{}, velocity{};
};

Dipoles dipoles_of(int unit, const std::string& name, int ndipl) {
  Dipoles d;
  std::string fn = name;
  turbomole::getdipole(unit, fn, ".log", d.length, d.velocity, ndipl);
  return d;
}

// The list and the outputs it names (those of step 1, which the derivatives
// use) against the three result files.
void require_inputs_apart_from_outputs(const std::string& list, const turbomole::ListHeader& h, const std::string& f0,
                                       const rt::Array<std::string, 2>& fp, const rt::Array<std::string, 2>& fm) {
  const std::string list_what = "An output the list names";
  std::vector<rt::NamedFile> inputs = {{"The list (first argument)", list}, {list_what, turbomole::output_name(f0, ".log")}};
  for (int j = h.bmode; j <= h.emode; ++j) {
    inputs.push_back({list_what, turbomole::output_name(fp(1, j), ".log")});
    inputs.push_back({list_what, turbomole::output_name(fm(1, j), ".log")});
  }
  std::vector<rt::NamedFile> outputs;
  for (const char* name : result_files) outputs.push_back({"", name});
  rt::require_inputs_apart_from_outputs(inputs, outputs);
}

void run(const std::vector<std::string>& args) {
  const std::string list = args.empty() ? "pelvark.out" : std::string(rt::trim(rt::fit(args[0], name_length)));
  const int unit = rt::get_free_fid();
  const turbomole::ListHeader h = turbomole::readlisthead(unit, list);
  check_list(h, list);
  std::string f0;
  rt::Array<std::string, 2> fp("fp", rt::Bounds{h.bdelta, h.edelta}, rt::Bounds{h.bmode, h.emode});
  rt::Array<std::string, 2> fm("fm", rt::Bounds{h.bdelta, h.edelta}, rt::Bounds{h.bmode, h.emode});
  turbomole::readdplfile(unit, list, h, f0, fp, fm);
  require_inputs_apart_from_outputs(list, h, f0, fp, fm);

  const int ur = rt::get_free_fid();
  rt::open_write(ur, result_files[0], rt::WriteMode::atomic);
  const int uv = rt::get_free_fid();
  rt::open_write(uv, result_files[1], rt::WriteMode::atomic);
  const int uabs = rt::get_free_fid();
  rt::open_write(uabs, result_files[2], rt::WriteMode::atomic);
  const int uin = rt::get_free_fid();

  Dipoles ref = dipoles_of(uin, f0, h.ndipl);
  // The sign reference: the largest component of the reference length form,
  // the earlier one on a tie.
  int im = 1;
  double vm = std::abs(ref.length[0]);
  for (int i = 2; i <= 3; ++i)
    if (std::abs(ref.length[static_cast<std::size_t>(i - 1)]) > vm) {
      im = i;
      vm = std::abs(ref.length[static_cast<std::size_t>(i - 1)]);
    }
  align_sign(ref.length, im);
  align_sign(ref.velocity, im);
  rt::write(ur, dipole_row, 0, ref.length);
  rt::write(uv, dipole_row, 0, ref.velocity);
  rt::write(uabs, norm_header, "nmode", "r rep.", "v rep.");

  const double divisor = 2 * h.delta;
  for (int j = h.bmode; j <= h.emode; ++j) {
    Dipoles plus = dipoles_of(uin, fp(1, j), h.ndipl);
    Dipoles minus = dipoles_of(uin, fm(1, j), h.ndipl);
    for (math::Vec3* v : {&plus.length, &plus.velocity, &minus.length, &minus.velocity}) align_sign(*v, im);
    math::Vec3 ddplr{}, ddplv{};
    for (std::size_t c = 0; c < 3; ++c) {
      ddplr[c] = (plus.length[c] - minus.length[c]) / divisor;
      ddplv[c] = (plus.velocity[c] - minus.velocity[c]) / divisor;
    }
    rt::write(uabs, norm_row, j, norm(ddplr), norm(ddplv));
    rt::write(ur, dipole_row, j, ddplr);
    rt::write(uv, dipole_row, j, ddplv);
  }
  rt::close(ur);
  rt::close(uv);
  rt::close(uabs);
}

}  // namespace

}  // namespace falquin

int main(int argc, char** argv) { return rt::run_main(argc, argv, falquin::run); }
