// falquin run as a user runs it, each run in a directory of its own, on
// hand-written displacement lists and excited-state outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "damaged_rows.hpp"
#include "dipole_fixtures.hpp"
#include "long_paths.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace {

namespace fs = std::filesystem;
using dipole_fixtures::escf_text;
using dipole_fixtures::ExcitedState;
using dipole_fixtures::list_names;
using dipole_fixtures::list_text;
using dipole_fixtures::Vec3;
using test_support::run_process;
using test_support::ScratchDir;

// The step record's columns 17 on as falmont writes them for 0.05.
const std::string step_005 = "   0.05000   5.0000000000000003E-02";

std::string row(int index, const Vec3& v) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%6d%15.6f%15.6f%15.6f\n", index, v[0], v[1], v[2]);
  return buf;
}

std::string norm_row(int index, double r, double v) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%6d%15.6f%15.6f\n", index, r, v);
  return buf;
}

const std::string norm_header = " nmode         r rep.         v rep.\n";

// The two warnings of modes whose signs the reference cannot tell, with
// the modes as falquin lists them.
std::string pairing_untold(const std::string& modes) {
  return " Warning! The reference transition dipole cannot tell whether the dipoles displaced by plus and minus one "
         "step point the same way for modes " +
         modes +
         ": the mean of neither pairing lies clearly nearer it than the other's, or both lie within a third of its "
         "length. Each of these dipoles takes the sign of the reference's largest component, and their derivatives "
         "may be wrong: check the outputs, or use a smaller step.\n";
}
std::string sign_untold(const std::string& modes) {
  return " Warning! The reference transition dipole is too weak to give the derivatives of modes " + modes +
         " a sign against it: each is written with its dipole displaced by plus one step turned to the reference's "
         "largest component, so their signs against the reference and against one another are not known.\n";
}

// One mode, step 1 only: the reference, the plus and the minus output.
struct SignCase {
  std::string what;
  ExcitedState reference, plus, minus;
  Vec3 reference_length, reference_velocity;  // after the sign rule
  Vec3 ddplr, ddplv;                          // the derivatives, by hand
  double norm_r, norm_v;
  std::string said;                           // standard output
};

// Hand-made dipoles that follow no smooth curve: the signs whose mean lies
// nearest the reference are taken where they fit it twice as well as the
// others; where not, each dipole agrees with the reference's largest
// component, and the mode is named.
TEST(Falquin, MakesTheSignsAgreeWithOneComponentOfTheReference) {
  const std::vector<SignCase> cases = {
      {"x and z tie in size: x decides, and the reference stays",
       {{-0.2, 0.1, 0.05}, {0.3, -0.1, -0.3}},
       {{0.1, 0.2, 0.3}, {-0.2, 0.5, 0.1}},
       {{-0.1, 0.2, 0.3}, {0.4, 0.3, -0.1}},
       {0.3, -0.1, -0.3},
       {0.2, -0.1, -0.05},
       {-2.0, -8.0, 0.0},
       {0.0, 4.0, 6.0},
       8.246211,
       7.211103,
       ""},
      {"y is the largest: a reference with negative y turns round, the velocity form at its own y",
       {{0.5, -0.1, 0.9}, {0.1, -0.4, 0.2}},
       {{1.0, 1.0, 1.0}, {0.1, 0.3, 0.0}},
       {{1.0, 1.0, 1.0}, {0.2, -0.1, 0.3}},
       {-0.1, 0.4, -0.2},
       {-0.5, 0.1, -0.9},
       {3.0, 2.0, 3.0},
       {0.0, 0.0, 0.0},
       4.690416,
       0.0,
       pairing_untold("1 (velocity form)")},
      {"a zero reference: x decides, and zero is not negative",
       {{-0.3, 0.2, 0.1}, {0.0, 0.0, 0.0}},
       {{0.2, 0.1, 0.1}, {-0.1, 0.2, 0.3}},
       {{-0.2, 0.1, 0.1}, {0.1, 0.2, 0.3}},
       {0.0, 0.0, 0.0},
       {0.3, -0.2, -0.1},
       {0.0, -4.0, -6.0},
       {0.0, 2.0, 2.0},
       7.211103,
       2.828427,
       pairing_untold("1 (velocity form)") + sign_untold("1 (length form)")},
  };
  for (const SignCase& c : cases) {
    ScratchDir dir;
    dir.write("pelvark.out", list_text(1, 1, 1, 1, step_005, 1, list_names(1, 1, 1, 1)));
    dir.write("orig.log", escf_text({c.reference}));
    dir.write("p1_s1.log", escf_text({c.plus}));
    dir.write("m1_s1.log", escf_text({c.minus}));
    const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, c.said) << c.what;
    EXPECT_EQ(dir.read("falquinr.dat"), row(0, c.reference_length) + row(1, c.ddplr)) << c.what;
    EXPECT_EQ(dir.read("falquinv.dat"), row(0, c.reference_velocity) + row(1, c.ddplv)) << c.what;
    EXPECT_EQ(dir.read("falquinabs.dat"), norm_header + norm_row(1, c.norm_r, c.norm_v)) << c.what;
  }
}

// A transition dipole along four modes, mu(q) = r + q g + q^2 h, computed at
// plus and minus one step q = 0.1: each output prints it with a sign of its
// own (turned or not), as excited-state programs do. The derivatives, by
// hand, are (mu(0.1) - mu(-0.1)) / 0.2 = g, whatever the signs.
struct ModeLine {
  Vec3 g_length, g_velocity;
  bool turn_plus, turn_minus;
};

const std::string step_01 = "   0.10000   1.0000000000000001E-01";

const std::vector<ModeLine> four_modes = {
    {{0.5, 0.2, -0.3}, {-0.3, 0.4, 0.1}, false, false},
    {{-0.4, 0.1, 0.2}, {0.2, -0.2, 0.5}, false, true},
    {{0.05, -0.6, 0.1}, {0.1, 0.1, -0.1}, true, false},
    {{0.3, 0.3, 0.3}, {-0.6, 0.05, 0.2}, true, true},
};

Vec3 dipole_at(const Vec3& r, const Vec3& g, const Vec3& h, double q, bool turned) {
  Vec3 v{};
  for (std::size_t c = 0; c < 3; ++c) v[c] = (turned ? -1.0 : 1.0) * (r[c] + q * g[c] + q * q * h[c]);
  return v;
}

double length_of(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

struct LineRun {
  int status;
  std::string out, r, v, abs;
};

// falquin on the four modes' outputs, the reference turned or not.
LineRun run_on_line(const ExcitedState& reference, const Vec3& h, bool turn_reference) {
  ScratchDir dir;
  dir.write("pelvark.out", list_text(1, 4, 1, 1, step_01, 1, list_names(1, 4, 1, 1)));
  const Vec3 none{0, 0, 0};
  dir.write("orig.log", escf_text({{dipole_at(reference.velocity, none, none, 0, turn_reference),
                                    dipole_at(reference.length, none, none, 0, turn_reference)}}));
  for (std::size_t j = 0; j < four_modes.size(); ++j) {
    const ModeLine& m = four_modes[j];
    const std::string tail = std::to_string(j + 1) + "_s1.log";
    dir.write("p" + tail, escf_text({{dipole_at(reference.velocity, m.g_velocity, h, 0.1, m.turn_plus),
                                      dipole_at(reference.length, m.g_length, h, 0.1, m.turn_plus)}}));
    dir.write("m" + tail, escf_text({{dipole_at(reference.velocity, m.g_velocity, h, -0.1, m.turn_minus),
                                      dipole_at(reference.length, m.g_length, h, -0.1, m.turn_minus)}}));
  }
  const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
  return {r.status, r.out + r.err, dir.read("falquinr.dat"), dir.read("falquinv.dat"), dir.read("falquinabs.dat")};
}

// The result files for the derivatives sign x g of each mode (sign per mode
// and form).
LineRun expected_line(const ExcitedState& reference, const std::vector<double>& sign_length,
                      const std::vector<double>& sign_velocity) {
  LineRun e{0, "", row(0, reference.length), row(0, reference.velocity), norm_header};
  for (std::size_t j = 0; j < four_modes.size(); ++j) {
    Vec3 gl = four_modes[j].g_length, gv = four_modes[j].g_velocity;
    for (std::size_t c = 0; c < 3; ++c) {
      gl[c] *= sign_length[j];
      gv[c] *= sign_velocity[j];
    }
    e.r += row(static_cast<int>(j) + 1, gl);
    e.v += row(static_cast<int>(j) + 1, gv);
    e.abs += norm_row(static_cast<int>(j) + 1, length_of(gl), length_of(gv));
  }
  return e;
}

// A weakly allowed transition, reference (0.03, -0.01, 0.005): one step
// along mode 1 moves x by 0.05, more than the reference holds, so that the
// minus dipole's x is negative; agreeing each dipole with the reference's x
// alone turned it and gave (0.3, -0.1, 0.05) for (0.5, 0.2, -0.3). The
// signs whose mean is the reference give every derivative, however the
// outputs (the reference's included) are signed.
TEST(Falquin, AWeakReferenceGivesTheDerivativesWhateverSignsTheOutputsPrint) {
  const ExcitedState reference{{0.02, 0.01, -0.004}, {0.03, -0.01, 0.005}};
  const LineRun expected = expected_line(reference, {1, 1, 1, 1}, {1, 1, 1, 1});
  for (const bool turn_reference : {false, true}) {
    SCOPED_TRACE(turn_reference ? "the reference turned" : "the reference as computed");
    const LineRun r = run_on_line(reference, {0, 0, 0}, turn_reference);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.r, expected.r);
    EXPECT_EQ(r.v, expected.v);
    EXPECT_EQ(r.abs, expected.abs);
  }
}

// A forbidden transition, reference (0.0004, -0.0002, 0.0001): the old
// rule gave every derivative about 0. On a straight line the mean of the
// plus and minus dipoles is the reference, and the derivatives come out
// whole. With a curvature (h = (0.3, 0.1, 0.2): 0.01 h lies farther from the
// reference than the reference from 0) the pairing still shows, but not the
// sign against the reference: each mode is named, and its derivative is
// written with the plus dipole's x non-negative: -g where r_x + 0.1 g_x +
// 0.01 h_x is negative (mode 2 of the length form, modes 1 and 4 of the
// velocity form).
TEST(Falquin, AVanishingReferenceGivesTheDerivativesOrNamesTheModesWhoseSignItCannotTell) {
  const ExcitedState reference{{0.0003, 0.0001, -0.0002}, {0.0004, -0.0002, 0.0001}};
  for (const bool turn_reference : {false, true}) {
    SCOPED_TRACE(turn_reference ? "the reference turned" : "the reference as computed");
    const LineRun straight = run_on_line(reference, {0, 0, 0}, turn_reference);
    const LineRun expected = expected_line(reference, {1, 1, 1, 1}, {1, 1, 1, 1});
    ASSERT_EQ(straight.status, 0) << straight.out;
    EXPECT_EQ(straight.out, "");
    EXPECT_EQ(straight.r, expected.r);
    EXPECT_EQ(straight.v, expected.v);

    const LineRun curved = run_on_line(reference, {0.3, 0.1, 0.2}, turn_reference);
    const LineRun named = expected_line(reference, {1, -1, 1, 1}, {-1, 1, 1, -1});
    ASSERT_EQ(curved.status, 0) << curved.out;
    EXPECT_EQ(curved.out, sign_untold("1, 2, 3, 4 (length form); 1, 2, 3, 4 (velocity form)"));
    EXPECT_EQ(curved.r, named.r);
    EXPECT_EQ(curved.v, named.v);
    EXPECT_EQ(curved.abs, named.abs);
  }
}

// A weak transition whose dipole curves: mu(q) = d0 + a q + b q^2 along x,
// d0 = 0.01, step 0.05. With a step = 0.0095 and b step^2 = 0.0015 the
// plus dipole is 0.021 and the minus dipole 0.002, so the derivative is
// (0.021 - 0.002) / 0.1 = 0.19. The wrong pairing (0.021 + 0.002) / 0.1 =
// 0.23 has the mean 0.0095, nearer the reference than the true mean 0.0115
// (0.0005 against 0.0015): both lie within a third of the reference's length,
// so the pairing is not told, the mode is named and each dipole takes the
// sign of the reference's x, which gives 0.19. A step that moves the dipole
// by a third of its size (a step = 0.003: 0.0145 and 0.0085, derivative
// 0.06) leaves the wrong pairing's mean 0.0070 from the reference: told, and
// nothing said. Whatever signs the outputs print.
TEST(Falquin, ACurvedWeakDipoleThatOneStepMovesByItsOwnSizeNamesTheModeInsteadOfTellingAWrongPairing) {
  struct Case {
    const char* what;
    double a_step, b_step2;
    double derivative;  // by hand
    bool named;
  };
  const Case cases[] = {
      {"one step moves the dipole by about its size", 0.0095, 0.0015, 0.19, true},
      {"one step moves it by a third of its size", 0.003, 0.0015, 0.06, false},
  };
  // The velocity form: a strong dipole on a straight line, told whatever its
  // signs (derivative (0.4 + 0.05 - 0.4 + 0.05) / 0.1 = 1).
  const Vec3 velocity_plus{0.45, 0.0, 0.0}, velocity_minus{0.35, 0.0, 0.0}, velocity_reference{0.4, 0.0, 0.0};
  for (const Case& c : cases)
    for (int turned = 0; turned < 8; ++turned) {
      const double s0 = turned & 1 ? -1.0 : 1.0, sp = turned & 2 ? -1.0 : 1.0, sm = turned & 4 ? -1.0 : 1.0;
      const double d0 = 0.01, plus = d0 + c.a_step + c.b_step2, minus = d0 - c.a_step + c.b_step2;
      SCOPED_TRACE(std::string(c.what) + ", printed signs " + std::to_string(turned));
      ScratchDir dir;
      dir.write("pelvark.out", list_text(1, 1, 1, 1, step_005, 1, list_names(1, 1, 1, 1)));
      dir.write("orig.log", escf_text({{{s0 * velocity_reference[0], 0, 0}, {s0 * d0, 0.0, 0.0}}}));
      dir.write("p1_s1.log", escf_text({{{sp * velocity_plus[0], 0, 0}, {sp * plus, 0.0, 0.0}}}));
      dir.write("m1_s1.log", escf_text({{{sm * velocity_minus[0], 0, 0}, {sm * minus, 0.0, 0.0}}}));
      const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out, c.named ? pairing_untold("1 (length form)") : "");
      // A zero component turned prints as -0.000000.
      const auto unsigned_zeros = [](std::string t) {
        for (std::size_t at; (at = t.find(" -0.000000")) != std::string::npos;) t.replace(at, 10, "  0.000000");
        return t;
      };
      EXPECT_EQ(unsigned_zeros(dir.read("falquinr.dat")), row(0, {d0, 0, 0}) + row(1, {c.derivative, 0, 0}));
      EXPECT_EQ(unsigned_zeros(dir.read("falquinv.dat")), row(0, velocity_reference) + row(1, {1.0, 0, 0}));
    }
}

TEST(Falquin, TakesTheChosenStatesVelocityBlockAndTheLengthBlockAfterIt) {
  ScratchDir dir;
  // ndipl = 2; the list names modes 3 and 4 of the list numbering.
  dir.write("states.lst", list_text(3, 4, 1, 1, step_005, 2, list_names(3, 4, 1, 1)));
  const ExcitedState first{{9.0, 9.0, 9.0}, {8.0, 8.0, 8.0}};
  dir.write("orig.log", escf_text({first, {{0.7, 0.1, 0.2}, {0.5, 0.25, -0.125}}}));
  dir.write("p3_s1.log", escf_text({first, {{0.75, 0.1, 0.2}, {0.5, 0.5, -0.125}}}));
  dir.write("m3_s1.log", escf_text({first, {{0.65, 0.1, 0.2}, {0.5, 0.0, -0.125}}}));
  dir.write("p4_s1.log", escf_text({first, {{0.7, 0.1, 0.2}, {0.5, 0.25, 0.0}}}));
  dir.write("m4_s1.log", escf_text({first, {{0.7, 0.1, 0.2}, {0.5, 0.25, -0.25}}}));
  const auto r = run_process(FALQUIN_PROGRAM, {"states.lst"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("falquinr.dat"),
            row(0, {0.5, 0.25, -0.125}) + row(3, {0.0, 5.0, 0.0}) + row(4, {0.0, 0.0, 2.5}));
  EXPECT_EQ(dir.read("falquinv.dat"), row(0, {0.7, 0.1, 0.2}) + row(3, {1.0, 0.0, 0.0}) + row(4, {0.0, 0.0, 0.0}));
  EXPECT_EQ(dir.read("falquinabs.dat"), norm_header + norm_row(3, 5.0, 1.0) + norm_row(4, 2.5, 0.0));
}

// A list in a project folder whose relative path runs to 260 characters is
// read by its whole name, as a short one is.
TEST(Falquin, AListNamedByALongPathIsReadByItsWholeName) {
  ScratchDir dir;
  const std::string folder = test_support::long_folder(5);
  fs::create_directories(dir.file(folder));
  const std::string list = folder + "states-of-the-scan.lst";
  ASSERT_GT(list.size(), 200u);
  dir.write(list, list_text(3, 3, 1, 1, step_005, 1, list_names(3, 3, 1, 1)));
  dir.write("orig.log", escf_text({{{0.7, 0.1, 0.2}, {0.5, 0.25, -0.125}}}));
  dir.write("p3_s1.log", escf_text({{{0.75, 0.1, 0.2}, {0.5, 0.5, -0.125}}}));
  dir.write("m3_s1.log", escf_text({{{0.65, 0.1, 0.2}, {0.5, 0.0, -0.125}}}));
  const auto r = run_process(FALQUIN_PROGRAM, {list}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("falquinr.dat"), row(0, {0.5, 0.25, -0.125}) + row(3, {0.0, 5.0, 0.0}));
  EXPECT_EQ(dir.read("falquinv.dat"), row(0, {0.7, 0.1, 0.2}) + row(3, {1.0, 0.0, 0.0}));
}

TEST(Falquin, UsesStepOneOnlyAndTheFullPrecisionStep) {
  ScratchDir dir;
  // Steps 1 to 3 are listed; only the step-1 outputs exist and are opened.
  // The step record carries the step rounded to five decimals and in full;
  // the divisor is twice the full one: 0.2 / (2 * 0.0123456789) = 8.100000073.
  const std::string full_step = "   0.01235   1.2345678900000000E-02";
  dir.write("pelvark.out", list_text(1, 1, 1, 3, full_step, 1, list_names(1, 1, 1, 3)));
  dir.write("orig.log", escf_text({{{1, 0, 0}, {1, 0, 0}}}));
  dir.write("p1_s1.log", escf_text({{{1, 0, 0}, {1.1, 0, 0}}}));
  dir.write("m1_s1.log", escf_text({{{1, 0, 0}, {0.9, 0, 0}}}));
  auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("falquinr.dat"), row(0, {1, 0, 0}) + row(1, {8.100000, 0, 0}));
  // A list with the five-decimal step alone: 0.2 / 0.0247 = 8.097166.
  dir.write("old.lst", list_text(1, 1, 1, 3, "   0.01235", 1, list_names(1, 1, 1, 3)));
  r = run_process(FALQUIN_PROGRAM, {"old.lst"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("falquinr.dat"), row(0, {1, 0, 0}) + row(1, {8.097166, 0, 0}));
}

TEST(Falquin, AnEmptyModeRangeWritesTheReferenceRowsOnly) {
  ScratchDir dir;
  dir.write("pelvark.out", list_text(2, 1, 1, 1, step_005, 1, {}));
  dir.write("orig.log", escf_text({{{0.25, 0.5, 0.75}, {-1.0, 0.5, 0.25}}}));
  const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("falquinr.dat"), row(0, {1.0, -0.5, -0.25}));
  EXPECT_EQ(dir.read("falquinv.dat"), row(0, {0.25, 0.5, 0.75}));
  EXPECT_EQ(dir.read("falquinabs.dat"), norm_header);
}

// Earlier results stay as they were after any failure.
TEST(Falquin, RefusesUnusableListsAndKeepsEarlierResults) {
  struct Case {
    std::string what;
    std::string list;
    bool write_outputs;
    int status;
    std::string printed;  // standard output for status 1, standard error for 2
  };
  const std::vector<Case> cases = {
      {"a list without step 1", list_text(1, 2, 2, 3, step_005, 1, list_names(1, 2, 2, 3)), true, 1,
       " Error! 'pelvark.out', lines 3 and 4: the list holds the steps 2 to 3; the derivatives need step 1. Stop!\n"},
      {"an excited state below 1", list_text(1, 2, 1, 1, step_005, 0, list_names(1, 2, 1, 1)), true, 1,
       " Error! 'pelvark.out', line 9: the excited state is 0; it counts from 1. Stop!\n"},
      {"a missing output", list_text(1, 2, 1, 1, step_005, 1, list_names(1, 2, 1, 1)), false, 2, "m2_s1.log"},
      {"an output with too few excited states", list_text(1, 2, 1, 1, step_005, 3, list_names(1, 2, 1, 1)), true, 2,
       "orig.log"},
      {"a list cut short", list_text(1, 2, 1, 1, step_005, 1, {"p1_s1", "m1_s1", "p2_s1"}), true, 2, "pelvark.out"},
      {"a header value that is not a number", "Begin      Mode:       one\n", true, 2, "pelvark.out"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("pelvark.out", c.list);
    for (const std::string name : {"orig", "p1_s1", "m1_s1", "p2_s1"})
      dir.write(name + ".log", escf_text({{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}}, {{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}}}));
    if (c.write_outputs) dir.write("m2_s1.log", escf_text({{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}}}));
    for (const std::string name : {"falquinr.dat", "falquinv.dat", "falquinabs.dat"}) dir.write(name, "earlier\n");
    const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    if (c.status == 1)
      EXPECT_EQ(r.out, c.printed) << c.what;
    else
      EXPECT_NE(r.err.find(c.printed), std::string::npos) << c.what << "\n" << r.err;
    for (const std::string name : {"falquinr.dat", "falquinv.dat", "falquinabs.dat"})
      EXPECT_EQ(dir.read(name), "earlier\n") << c.what << " " << name;
    int temporaries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) temporaries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(temporaries, 0) << c.what;
  }
}

// No file the run reads (the list and the outputs it names) may be one of
// its results: the run stops with status 1 before it writes anything.
TEST(Falquin, AnInputThatIsAlsoAnOutputStopsTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* sentence;
    const char* list_name;
    std::vector<std::string> args;
    const char* linked_output;  // p1_s1.log a link to this result, when given
    const char* message;
  };
  const std::vector<Row> rows = {
      {"the list named like the result", "falquinr.dat", {"falquinr.dat"}, "",
       "The list (first argument) 'falquinr.dat' is the file falquinr.dat that"},
      {"the list spelt ./falquinabs.dat", "falquinabs.dat", {"./falquinabs.dat"}, "",
       "The list (first argument) './falquinabs.dat' is the file falquinabs.dat that"},
      {"an output of the list a link to a result", "pelvark.out", {}, "falquinv.dat",
       "An output the list names 'p1_s1.log' is the file falquinv.dat that"},
  };
  const std::string output = escf_text({{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}}});
  for (const Row& row : rows) {
    ScratchDir dir;
    dir.write(row.list_name, list_text(1, 2, 1, 1, step_005, 1, list_names(1, 2, 1, 1)));
    for (const std::string name : {"orig", "p1_s1", "m1_s1", "p2_s1", "m2_s1"}) dir.write(name + ".log", output);
    if (*row.linked_output != '\0') {
      fs::rename(dir.file("p1_s1.log"), dir.file(row.linked_output));
      fs::create_symlink(row.linked_output, dir.file("p1_s1.log"));
    }
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = run_process(FALQUIN_PROGRAM, row.args, dir.path());
    EXPECT_EQ(r.status, 1) << row.sentence << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("Error! ") + row.message + " this run writes"), std::string::npos)
        << row.sentence << "\n" << r.out;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
}

// Absurd numbers in the excited-state outputs: the run stops before any
// result file is opened, naming the quantity and the dipoles and step it was
// formed from, and earlier results stay.
TEST(Falquin, RefusesResultsThatAreNoNumbersAndKeepsEarlierResults) {
  struct Case {
    std::string what;
    ExcitedState reference, plus, minus;
    std::string printed;
  };
  const ExcitedState plain{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}};
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"NaN in the length form of the plus output", plain, {{0.1, 0.2, 0.3}, {nan, 0.2, 0.1}}, plain,
       "Error! falquinr.dat: the x component of the length-form derivative along mode 1 is NaN, which cannot be "
       "written as a number in its f15.6 field.\nIt is (NaN - 3.00000000E-01) / (2 x 5.00000000E-02): the "
       "transition dipoles of 'p1_s1.log' and 'm1_s1.log' and the step of 'pelvark.out'.\nStop!\n"},
      {"-1e30 in the velocity form of the minus output", plain, plain, {{0.1, -1e30, 0.3}, {0.3, 0.2, 0.1}},
       "Error! falquinv.dat: the y component of the velocity-form derivative along mode 1 is 1.00000000E+31"},
      {"2^63 in the reference", {{0.1, 0.2, 0.3}, {0.3, 9223372036854775808.0, 0.1}}, plain, plain,
       "Error! falquinr.dat: the y component of the reference transition dipole (length form) is 9.22337204E+18, "
       "which cannot be written as a number in its f15.6 field.\nIt is read from 'orig.log'.\nStop!\n"},
      {"a derivative whose norm no longer fits", plain, {{0.1, 0.2, 0.3}, {9e6, 9e6, 9e6}}, plain,
       "Error! falquinabs.dat: the norm of the length-form derivative along mode 1 is 1.55884569E+08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("pelvark.out", list_text(1, 1, 1, 1, step_005, 1, list_names(1, 1, 1, 1)));
    dir.write("orig.log", escf_text({c.reference}));
    dir.write("p1_s1.log", escf_text({c.plus}));
    dir.write("m1_s1.log", escf_text({c.minus}));
    for (const std::string name : {"falquinr.dat", "falquinv.dat", "falquinabs.dat"}) dir.write(name, "earlier\n");
    const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find(c.printed), 0u) << r.out;
    for (const std::string name : {"falquinr.dat", "falquinv.dat", "falquinabs.dat"})
      EXPECT_EQ(dir.read(name), "earlier\n") << name;
  }
}

// An excited-state output that a copy or a stopped run cut short: without
// escf's closing line after the dipoles it is refused, naming the file, and
// a number cut by the end of the file ("z 0.18" for 0.1875), or lost after
// the blanks before it, is never taken.
// Lines of an output of one state: the velocity form x, y, z on 7 to 9, the
// length form on 13 to 15.
TEST(Falquin, RefusesAnOutputCutShortAndKeepsEarlierResults) {
  const ExcitedState plain{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}};
  const ExcitedState minus{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1875}};
  const std::string whole = escf_text({minus});
  const std::string open_ended = escf_text({minus}, false);
  const std::string length_z = "0.187500000000";
  struct Case {
    std::string what;
    std::string m2;  // the minus output of mode 2
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"cut inside the last number", open_ended.substr(0, open_ended.rfind(length_z) + 4),
       "'m2_s1.log', line 15: the file ends inside this line"},
      {"cut right after the blanks before the last number", open_ended.substr(0, open_ended.rfind(length_z)),
       "'m2_s1.log', line 15: the file ends inside this line, without a line end, after 9 characters, and the read "
       "needs more than it holds"},
      {"cut after the dipoles, before the closing line", open_ended,
       "'m2_s1.log' is incomplete: no line with \": all done\" after the transition dipoles"},
  };
  const auto set_up = [&](ScratchDir& dir, const std::string& m2) {
    dir.write("pelvark.out", list_text(1, 2, 1, 1, step_005, 1, list_names(1, 2, 1, 1)));
    for (const std::string name : {"orig", "p1_s1", "m1_s1", "p2_s1"}) dir.write(name + ".log", escf_text({plain}));
    dir.write("m2_s1.log", m2);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    set_up(dir, c.m2);
    for (const std::string name : {"falquinr.dat", "falquinv.dat", "falquinabs.dat"}) dir.write(name, "earlier\n");
    const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.printed), std::string::npos) << r.err;
    for (const std::string name : {"falquinr.dat", "falquinv.dat", "falquinabs.dat"})
      EXPECT_EQ(dir.read(name), "earlier\n") << name;
  }

  // A whole output whose closing line has no line end is read as one with
  // it: the length-form derivative of mode 2 is (0.1 - 0.1875) / 0.1.
  ScratchDir dir;
  set_up(dir, whole.substr(0, whole.find_last_not_of('\n') + 1));
  const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto rows = test_support::lines_of(dir.read("falquinr.dat"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], row(2, {0.0, 0.0, -0.875}).substr(0, 51));
}

// A dipole row labelled with another axis is named by the row it stands in
// and the dipole it belongs to.
TEST(Falquin, ADipoleRowLabelledWithAnotherAxisIsRefusedNamingTheRowAndTheDipole) {
  const ExcitedState plain{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}};
  std::string m2 = escf_text({plain});
  m2.replace(m2.find(" x   "), 5, " y   ");
  ScratchDir dir;
  dir.write("pelvark.out", list_text(1, 2, 1, 1, step_005, 1, list_names(1, 2, 1, 1)));
  for (const std::string name : {"orig", "p1_s1", "m1_s1", "p2_s1"}) dir.write(name + ".log", escf_text({plain}));
  dir.write("m2_s1.log", m2);
  const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("'m2_s1.log', line 7: the row labelled \"y\" stands where the x row of the table under "
                       "\"Electric transition dipole moment (velocity rep.)\" belongs: \"y"),
            std::string::npos)
      << r.err;
}

// An output whose closing line is written with tabs ("escf\t:\tall\tdone"),
// or with a tab for every blank, is the output written with blanks: tabs
// read as blanks, as in the coupling collector's outputs.
TEST(Falquin, AnOutputWrittenWithTabsForBlanksGivesTheResultsOfTheOneWithBlanks) {
  const ExcitedState plain{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}};
  const ExcitedState minus{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1875}};
  const auto run = [&](const std::string& m2) {
    ScratchDir dir;
    dir.write("pelvark.out", list_text(1, 2, 1, 1, step_005, 1, list_names(1, 2, 1, 1)));
    for (const std::string name : {"orig", "p1_s1", "m1_s1", "p2_s1"}) dir.write(name + ".log", escf_text({plain}));
    dir.write("m2_s1.log", m2);
    const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return dir.read("falquinr.dat") + dir.read("falquinv.dat") + dir.read("falquinabs.dat");
  };
  const std::string blanks = escf_text({minus});
  std::string tabs = blanks;
  for (char& c : tabs)
    if (c == ' ') c = '\t';
  const std::string closing = "escf : all done";
  std::string tabbed_closing = blanks;
  ASSERT_NE(tabbed_closing.find(closing), std::string::npos);
  tabbed_closing.replace(tabbed_closing.find(closing), closing.size(), "escf\t:\tall\tdone");
  const std::string expected = run(blanks);
  EXPECT_NE(expected, "");
  EXPECT_EQ(run(tabbed_closing), expected);
  EXPECT_EQ(run(tabs), expected);
}

// The header of the list, read by fixed columns, damaged in its first, an
// inner and its last record as hand edits, copies and transfers damage
// files; and the list and every output with CRLF line ends, with tabs for
// the blanks of the outputs' rows (read as words): the results of the whole
// files, or a refusal naming the list and the damaged line, the earlier
// results kept.
TEST(Falquin, ADamagedListHeaderIsReadAsTheWholeListOrRefusedNamingItsLine) {
  const std::string list = list_text(1, 2, 1, 1, step_005, 1, list_names(1, 2, 1, 1));
  // The three results, or nothing when the earlier ones stay.
  const auto run = [](const std::string& list_text_, const std::function<std::string(const std::string&)>& output) {
    ScratchDir dir;
    dir.write("pelvark.out", list_text_);
    for (const std::string name : {"orig", "p1_s1", "m1_s1", "p2_s1", "m2_s1"})
      dir.write(name + ".log", output(escf_text({{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}}})));
    for (const std::string name : {"falquinr.dat", "falquinv.dat", "falquinabs.dat"}) dir.write(name, "earlier\n");
    const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
    const std::string results = dir.read("falquinr.dat") + dir.read("falquinv.dat") + dir.read("falquinabs.dat");
    return test_support::Outcome{r.status, r.out + r.err, results == "earlier\nearlier\nearlier\n" ? "" : results};
  };
  const auto as_is = [](const std::string& text) { return text; };
  const test_support::Outcome whole = run(list, as_is);
  ASSERT_EQ(whole.status, 0) << whole.said;
  EXPECT_GE(test_support::expect_read_whole_or_refused(list, "pelvark.out", test_support::table_places(1, 9), whole,
                                                       [&](const std::string& copy) { return run(copy, as_is); }),
            9);
  // The x, y, z rows of the reference output's dipole in the velocity form
  // (lines 7 to 9 of an excited-state output), each labelled by its axis:
  // rows doubled, dropped and swapped, numbers split, values blanked and
  // decimal commas.
  const std::string escf = escf_text({{{0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}}});
  EXPECT_GE(test_support::expect_words_read_whole_or_refused(
                escf, "orig.log", 7, 9, true, whole,
                [&](const std::string& copy) {
                  ScratchDir dir;
                  dir.write("pelvark.out", list);
                  for (const std::string name : {"orig", "p1_s1", "m1_s1", "p2_s1", "m2_s1"})
                    dir.write(name + ".log", name == "orig" ? copy : escf);
                  for (const std::string name : {"falquinr.dat", "falquinv.dat", "falquinabs.dat"})
                    dir.write(name, "earlier\n");
                  const auto r = run_process(FALQUIN_PROGRAM, {}, dir.path());
                  const std::string results =
                      dir.read("falquinr.dat") + dir.read("falquinv.dat") + dir.read("falquinabs.dat");
                  return test_support::Outcome{r.status, r.out + r.err,
                                               results == "earlier\nearlier\nearlier\n" ? "" : results};
                }),
            10);
  const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>> changes = {
      {"CRLF", [](const std::string& t) { return test_support::damaged(t, 1, test_support::Damage::crlf).text; }},
      {"CR CR LF", [](const std::string& t) { return test_support::damaged(t, 1, test_support::Damage::cr_cr_lf).text; }},
      {"tabs between the words of the outputs",
       [](std::string t) {
         for (std::size_t at = t.find("  "); at != std::string::npos; at = t.find("  ", at + 1)) t.replace(at, 2, "\t");
         return t;
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    const bool line_ends = std::string(what).find("CR") != std::string::npos;
    const test_support::Outcome o = run(line_ends ? change(list) : list, change);
    EXPECT_EQ(o.status, 0) << o.said;
    EXPECT_EQ(o.results, whole.results);
  }
}

}  // namespace
