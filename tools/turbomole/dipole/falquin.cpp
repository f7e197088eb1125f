// falquin [list]: transition-dipole derivatives along normal modes from the
// excited-state outputs computed at falmont's displaced geometries.
//
// The list (default pelvark.out) is falmont's displacement list; each
// geometry's output is its name followed by ".log". From every output the
// transition dipole of excited state ndipl is taken in the velocity and in
// the length representation. The reference gets the sign that makes its
// largest length-form component non-negative. Each excited-state output
// carries its own arbitrary sign; the signs of the plus and minus dipoles of
// a mode are those whose mean, the dipole at the reference geometry to
// second order in the step, lies nearest the reference (see choose_signs).
// The derivative along mode j is the central difference over the geometries
// displaced by plus and minus one step. Written into the working directory:
//   falquinr.dat    "(i6,3f15.6)": 0 and the reference length form, then
//                   per mode its number and the length-form derivative;
//   falquinv.dat    the same for the velocity form;
//   falquinabs.dat  "(a6,2a15)" nmode, r rep., v rep., then "(i6,2f15.6)"
//                   per mode its number and the norms of both derivatives.
// The three files appear together when the run completes; a run that fails
// leaves earlier ones as they were. Modes whose signs the reference cannot
// tell (a weak or vanishing transition dipole) are named on standard output.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "math/vec3.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/main.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "tools/turbomole/dipole/turbomole_files.hpp"

namespace falquin {

namespace {

// Written into the working directory: the length and the velocity form,
// and the norms.
constexpr const char* result_files[] = {"falquinr.dat", "falquinv.dat", "falquinabs.dat"};

const rt::Format dipole_row("(i6,3f15.6)");
// The last digit the result files write (f15.6): a dipole or a difference
// of derivatives below it is none the files could show.
constexpr double written_resolution = 1e-6;
const rt::Format norm_header("(a6,2a15)");
const rt::Format norm_row("(i6,2f15.6)");

// The derivatives need the geometries one step either side of the
// reference, and every output must be searched for at least one excited
// state.
void check_list(const turbomole::ListHeader& h, const std::string& list) {
  if (h.ndipl < 1)
    turbomole::stop_with_message("Error! " + rt::quoted(list) + ", line " +
                                 std::to_string(turbomole::list_header_line::ndipl) + ": the excited state is " +
                                 std::to_string(h.ndipl) + "; it counts from 1. Stop!");
  if (h.emode >= h.bmode && (h.bdelta > 1 || h.edelta < 1))
    turbomole::stop_with_message("Error! " + rt::quoted(list) + ", lines " +
                                 std::to_string(turbomole::list_header_line::bdelta) + " and " +
                                 std::to_string(turbomole::list_header_line::edelta) + ": the list holds the steps " +
                                 std::to_string(h.bdelta) + " to " + std::to_string(h.edelta) +
                                 "; the derivatives need step 1. Stop!");
}

// A vector whose component im is negative changes the sign of all three.
void align_sign(math::Vec3& v, int im) {
  if (v[static_cast<std::size_t>(im - 1)] < 0)
    for (double& c : v) c = -c;
}

double norm(const math::Vec3& v) { return std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]); }

// The distances of the mean (a + s b) / 2 from r and from -r.
struct MeanDistances {
  double to_r, to_minus_r;
  double nearer() const { return std::min(to_r, to_minus_r); }
  double farther() const { return std::max(to_r, to_minus_r); }
};
MeanDistances mean_distances(const math::Vec3& a, const math::Vec3& b, double s, const math::Vec3& r) {
  math::Vec3 to_r{}, to_minus_r{};
  for (std::size_t c = 0; c < 3; ++c) {
    const double mean = (a[c] + s * b[c]) / 2;
    to_r[c] = mean - r[c];
    to_minus_r[c] = mean + r[c];
  }
  return {norm(to_r), norm(to_minus_r)};
}

// The signs given to a mode's plus and minus dipole of one form, and
// whether the reference could tell them.
struct SignChoice {
  double plus = 1, minus = 1;
  bool pairing_told = true;  // whether the two point the same way
  bool sign_told = true;     // the sign of the pair against the reference
};

// The other pairing's mean must lie at least this share of the reference's
// length from it for the pairing to be told. One pairing's mean is the
// dipole at the reference, off it by the curvature over the step; the other
// pairing's mean is the change over the step. Where one step moves a weak
// dipole by about its own size, the change lands near the reference too,
// and a modest curvature puts it nearer than the true mean (d0 0.01, a step
// of 0.0095, a curvature of 0.0015: the wrong mean lies 0.0005 from the
// reference, the true one 0.0015); the other pairing is then no clear miss.
constexpr double least_other_distance = 1.0 / 3.0;

// Each displaced dipole is known up to its sign. Their mean is the dipole at
// the reference geometry to second order in the step, so the pair of signs
// whose mean lies nearest the (aligned) reference r is taken: first whether
// the two point the same way, then which way. This holds however weak the
// reference is against the change over the step (a weakly allowed or
// forbidden transition), where agreeing each dipole with the reference's
// largest component alone turns one of them wrongly. A pairing is told when
// its mean fits the reference at least twice as well as the other one's and
// the other one's misses the reference by a third of the reference's length
// or more (least_other_distance); where not (both means lie about as far
// from r, both lie near it, or r is too small for either sign to fit
// better), each untold sign falls back to the reference's largest component
// im, and the mode is named. A pairing whose two candidates give the same
// derivative to its written digits needs no telling.
SignChoice choose_signs(const math::Vec3& r, const math::Vec3& plus, const math::Vec3& minus, int im, double delta) {
  const auto im_sign = [im](const math::Vec3& v) { return v[static_cast<std::size_t>(im - 1)] < 0 ? -1.0 : 1.0; };
  SignChoice choice;
  const double same = mean_distances(plus, minus, 1.0, r).nearer();
  const double opposite = mean_distances(plus, minus, -1.0, r).nearer();
  // A dipole that is no number (refused before any result is written)
  // keeps the sign of the reference's largest component.
  if (!std::isfinite(same) || !std::isfinite(opposite)) {
    choice.plus = im_sign(plus);
    choice.minus = im_sign(minus);
    return choice;
  }
  double pairing = same <= opposite ? 1.0 : -1.0;
  double largest_change = 0;  // between the two candidates' derivatives
  for (std::size_t c = 0; c < 3; ++c) largest_change = std::max(largest_change, std::abs(minus[c] / delta));
  const double chosen = std::min(same, opposite), other = std::max(same, opposite);
  const bool told = other >= 2 * chosen && other >= least_other_distance * norm(r);
  if (!told && largest_change >= written_resolution) {
    choice.pairing_told = false;
    pairing = im_sign(plus) * im_sign(minus);
  }
  const MeanDistances mean = mean_distances(plus, minus, pairing, r);
  choice.plus = mean.to_r <= mean.to_minus_r ? 1.0 : -1.0;
  if (!(mean.farther() >= 2 * mean.nearer() && norm(r) >= written_resolution)) {
    choice.sign_told = false;
    choice.plus = im_sign(plus);
  }
  choice.minus = choice.plus * pairing;
  return choice;
}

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

// The derivatives of one mode, and the two outputs they come from.
struct Derivative {
  int mode = 0;
  math::Vec3 length{}, velocity{};
  math::Vec3 plus_length{}, minus_length{}, plus_velocity{}, minus_velocity{};
  std::string plus, minus;  // output names
};

const rt::NumberField value_field("f15.6");

// Every number of the three files must read back, checked before any of
// them is opened: the message names the mode, the component and the
// transition dipoles and step it was formed from.
void check_numbers(const std::string& list, const std::string& reference, const Dipoles& ref,
                   const std::vector<Derivative>& derivatives, double delta) {
  using Described = std::pair<std::string, std::string>;
  static const char* const axis[] = {"x", "y", "z"};
  for (const bool length : {true, false}) {
    const char* file = length ? "falquinr.dat" : "falquinv.dat";
    const char* form = length ? "length" : "velocity";
    const math::Vec3& r = length ? ref.length : ref.velocity;
    for (std::size_t c = 0; c < 3; ++c)
      rt::require_number(file, r[c], value_field, [&] {
        return Described{std::string("the ") + axis[c] + " component of the reference transition dipole (" + form +
                             " form)",
                         "It is read from " + rt::quoted(reference) + "."};
      });
    for (const Derivative& d : derivatives) {
      const math::Vec3& v = length ? d.length : d.velocity;
      const math::Vec3& plus = length ? d.plus_length : d.plus_velocity;
      const math::Vec3& minus = length ? d.minus_length : d.minus_velocity;
      const auto cause = [&](std::size_t c) {
        return "It is (" + rt::number_text(plus[c]) + " - " + rt::number_text(minus[c]) + ") / (2 x " +
               rt::number_text(delta) + "): the transition dipoles of " + rt::quoted(d.plus) + " and " +
               rt::quoted(d.minus) + " and the step of " + rt::quoted(list) + ".";
      };
      for (std::size_t c = 0; c < 3; ++c)
        rt::require_number(file, v[c], value_field, [&] {
          return Described{std::string("the ") + axis[c] + " component of the " + form + "-form derivative along mode " +
                               std::to_string(d.mode),
                           cause(c)};
        });
      rt::require_number("falquinabs.dat", norm(v), value_field, [&] {
        return Described{std::string("the norm of the ") + form + "-form derivative along mode " +
                             std::to_string(d.mode),
                         "It is the length of (" + rt::number_text(v[0]) + ", " + rt::number_text(v[1]) + ", " +
                             rt::number_text(v[2]) + ")."};
      });
    }
  }
}

// The modes of one form whose signs the reference could not tell.
struct Untold {
  std::vector<int> pairing, sign;
};

std::string mode_list(const std::vector<int>& length, const std::vector<int>& velocity) {
  const auto numbers = [](const std::vector<int>& modes) {
    std::string t;
    for (std::size_t i = 0; i < modes.size(); ++i) t += (i == 0 ? "" : ", ") + std::to_string(modes[i]);
    return t;
  };
  std::string t;
  if (!length.empty()) t += numbers(length) + " (length form)";
  if (!velocity.empty()) t += std::string(t.empty() ? "" : "; ") + numbers(velocity) + " (velocity form)";
  return t;
}

void warn_of_untold_signs(const Untold& length, const Untold& velocity) {
  if (!length.pairing.empty() || !velocity.pairing.empty())
    rt::write_line(rt::stdout_unit,
                   " Warning! The reference transition dipole cannot tell whether the dipoles displaced by plus and "
                   "minus one step point the same way for modes " +
                       mode_list(length.pairing, velocity.pairing) +
                       ": the mean of neither pairing lies clearly nearer it than the other's, or both lie within a "
                       "third of its length. Each of these dipoles takes the sign of the reference's largest "
                       "component, and their derivatives may be wrong: check the outputs, or use a smaller step.");
  if (!length.sign.empty() || !velocity.sign.empty())
    rt::write_line(rt::stdout_unit,
                   " Warning! The reference transition dipole is too weak to give the derivatives of modes " +
                       mode_list(length.sign, velocity.sign) +
                       " a sign against it: each is written with its dipole displaced by plus one step turned to "
                       "the reference's largest component, so their signs against the reference and against one "
                       "another are not known.");
}

void run(const std::vector<std::string>& args) {
  // The list's name is taken whole, however long its path.
  const std::string list = args.empty() ? "pelvark.out" : std::string(rt::trim(args[0]));
  const int unit = rt::get_free_fid();
  const turbomole::ListHeader h = turbomole::readlisthead(unit, list);
  check_list(h, list);
  std::string f0;
  rt::Array<std::string, 2> fp("fp", rt::Bounds{h.bdelta, h.edelta}, rt::Bounds{h.bmode, h.emode});
  rt::Array<std::string, 2> fm("fm", rt::Bounds{h.bdelta, h.edelta}, rt::Bounds{h.bmode, h.emode});
  turbomole::readdplfile(unit, list, h, f0, fp, fm);
  require_inputs_apart_from_outputs(list, h, f0, fp, fm);

  // Every output is read before a result file is opened.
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

  const double divisor = 2 * h.delta;
  std::vector<Derivative> derivatives;
  Untold untold_length, untold_velocity;
  for (int j = h.bmode; j <= h.emode; ++j) {
    Derivative d;
    d.mode = j;
    Dipoles plus = dipoles_of(uin, fp(1, j), h.ndipl);
    Dipoles minus = dipoles_of(uin, fm(1, j), h.ndipl);
    for (const bool length : {true, false}) {
      math::Vec3& p = length ? plus.length : plus.velocity;
      math::Vec3& m = length ? minus.length : minus.velocity;
      const SignChoice choice = choose_signs(length ? ref.length : ref.velocity, p, m, im, h.delta);
      for (std::size_t c = 0; c < 3; ++c) {
        p[c] *= choice.plus;
        m[c] *= choice.minus;
      }
      Untold& untold = length ? untold_length : untold_velocity;
      if (!choice.pairing_told) untold.pairing.push_back(j);
      if (!choice.sign_told) untold.sign.push_back(j);
    }
    for (std::size_t c = 0; c < 3; ++c) {
      d.length[c] = (plus.length[c] - minus.length[c]) / divisor;
      d.velocity[c] = (plus.velocity[c] - minus.velocity[c]) / divisor;
    }
    d.plus_length = plus.length;
    d.minus_length = minus.length;
    d.plus_velocity = plus.velocity;
    d.minus_velocity = minus.velocity;
    d.plus = std::string(rt::trim(fp(1, j))) + ".log";
    d.minus = std::string(rt::trim(fm(1, j))) + ".log";
    derivatives.push_back(d);
  }
  check_numbers(list, std::string(rt::trim(f0)) + ".log", ref, derivatives, h.delta);
  warn_of_untold_signs(untold_length, untold_velocity);

  const int ur = rt::get_free_fid();
  rt::open_write(ur, result_files[0], rt::WriteMode::atomic);
  const int uv = rt::get_free_fid();
  rt::open_write(uv, result_files[1], rt::WriteMode::atomic);
  const int uabs = rt::get_free_fid();
  rt::open_write(uabs, result_files[2], rt::WriteMode::atomic);
  rt::write(ur, dipole_row, 0, ref.length);
  rt::write(uv, dipole_row, 0, ref.velocity);
  rt::write(uabs, norm_header, "nmode", "r rep.", "v rep.");
  for (const Derivative& d : derivatives) {
    rt::write(uabs, norm_row, d.mode, norm(d.length), norm(d.velocity));
    rt::write(ur, dipole_row, d.mode, d.length);
    rt::write(uv, dipole_row, d.mode, d.velocity);
  }
  rt::close(ur);
  rt::close(uv);
  rt::close(uabs);
}

}  // namespace

}  // namespace falquin

namespace {

constexpr rt::Usage usage{
    .program = "falquin",
    .text = "Usage: falquin [list]   (default list: pelvark.out)\n"
            "  Transition-dipole derivatives along the normal modes. Reads falmont's\n"
            "  displacement list and, for every geometry in it, the excited-state output\n"
            "  <name>.log. Writes falquinr.dat (length form), falquinv.dat (velocity\n"
            "  form) and falquinabs.dat (their norms) into the working directory.\n"
            "  README.md, section \"falmont, falquin, falbrek: transition-dipole\n"
            "  derivatives\".\n"};

}  // namespace

int main(int argc, char** argv) { return rt::run_main(argc, argv, usage, falquin::run); }
