// The input check: its messages, their order and exit status as a user sees
// them (through a probe program), and the type rules of the added and
// deleted internal coordinates.
#include "kvx/reading/check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"

namespace {

struct ProbeRun {
  int status;
  std::string out;
  std::string err;
};

ProbeRun run_check(const std::string& group_body, int natom) {
  test_support::ScratchDir dir;
  dir.write("check.inp", "&kvx\n" + group_body + "\n/\n");
  const test_support::ProcessResult r =
      test_support::run_process(CHECK_PROBE, {"check.inp", std::to_string(natom)}, dir.path());
  return {r.status, r.out, r.err};
}

struct MessageCase {
  const char* what;
  const char* group;
  int natom;
  const char* out;  // standard output, whole
  const char* err;  // standard error, whole
};

TEST(Check, StopsAtTheFirstFailedTestWithItsMessageAndExitStatus1) {
  const std::vector<MessageCase> cases = {
      {"mode blocks switched on without entries", "if_mode_block = T", 3, "",
       "STOP Error, if_mode_block is true, but n_mode_block is 0. Stop!\n"},
      {"Duschinsky blocks switched on without entries", "if_dush_block = T", 3, "",
       "STOP Error, if_dush_block is true, but n_dush_block is 0. Stop!\n"},
      {"added coordinates switched on without entries", "if_add_int_coord = T", 3, "",
       "STOP Error, if_add_int_coord is true, but n_add_int_coord is 0. Stop!\n"},
      {"deleted coordinates switched on without entries", "if_del_int_coord = T", 3, "",
       "STOP Error, if_del_int_coord is true, but n_del_int_coord is 0. Stop!\n"},
      {"modify_mode outside none/open/close", "modify_mode = 'abc'", 3,
       "Error!\nmodify_mode =        abc\nmodify_mode should be none, open, close\n", ""},
      {"modify_mode with a capital letter", "modify_mode = 'Open'", 3,
       "Error!\nmodify_mode =       Open\nmodify_mode should be none, open, close\n", ""},
      {"modify_mode blank", "modify_mode = ' '", 3,
       "Error!\nmodify_mode =           \nmodify_mode should be none, open, close\n", ""},
      {"modify_dush outside none/open/close", "modify_dush = 'shut'", 3,
       "Error!\nmodify_dush =       shut\nmodify_dush should be none, open, close\n", ""},
      {"an added bond of one atom with itself", "if_add_int_coord = T, def_add_int_coord(:,1) = 3 3 0 0", 3, "",
       "STOP Bad def_add_int_coord definition, stop!\n"},
      {"an added angle with the fourth place left at -1",
       "if_add_int_coord = T, def_add_int_coord(1:3,1) = 1 2 3", 3, "",
       "STOP Bad def_add_int_coord definition, stop!\n"},
      {"added entries 1 and 3 with 2 empty: entry 2 is examined",
       "if_add_int_coord = T, def_add_int_coord(:,1) = 1 2 0 0, def_add_int_coord(:,3) = 2 3 0 0", 3, "",
       "STOP Bad def_add_int_coord definition, stop!\n"},
      {"a deleted bond beyond the atom count", "if_del_int_coord = T, def_del_int_coord(:,1) = 1 4 0 0", 3, "",
       "STOP Bad def_del_int_coord definition, stop!\n"},
      {"a symmetry tolerance of 1000", "symm_tol = 1000", 3, "",
       "STOP Error, symm_tol is 1000, but a tolerance from 0 to 0.5 bohr is expected. Stop!\n"},
      {"an infinite symmetry tolerance", "symm_tol = inf", 3, "",
       "STOP Error, symm_tol is inf, but a tolerance from 0 to 0.5 bohr is expected. Stop!\n"},
      {"a symmetry tolerance that is no number", "symm_tol = nan", 3, "",
       "STOP Error, symm_tol is nan, but a tolerance from 0 to 0.5 bohr is expected. Stop!\n"},
      {"a negative symmetry tolerance", "symm_tol = -0.01", 3, "",
       "STOP Error, symm_tol is -0.01, but a tolerance from 0 to 0.5 bohr is expected. Stop!\n"},
      {"an orthogonality tolerance that is no number", "eps_test_orth = NaN", 3, "",
       "STOP Error, eps_test_orth is nan, but a finite tolerance of 0 or more is expected. Stop!\n"},
      {"an orthogonality tolerance past the largest real", "eps_test_orth = 1e999", 3, "",
       "STOP Error, eps_test_orth is inf, but a finite tolerance of 0 or more is expected. Stop!\n"},
      {"a negative orthogonality tolerance", "eps_test_orth = -1e-3", 3, "",
       "STOP Error, eps_test_orth is -0.001, but a finite tolerance of 0 or more is expected. Stop!\n"},
      // Order: each input fails two tests; the earlier one speaks.
      {"mode blocks before Duschinsky blocks", "if_dush_block = T, if_mode_block = T", 3, "",
       "STOP Error, if_mode_block is true, but n_mode_block is 0. Stop!\n"},
      {"deleted-coordinate count before modify_mode", "if_del_int_coord = T, modify_mode = 'x'", 3, "",
       "STOP Error, if_del_int_coord is true, but n_del_int_coord is 0. Stop!\n"},
      {"modify_mode before modify_dush", "modify_dush = 'x', modify_mode = 'y'", 3,
       "Error!\nmodify_mode =          y\nmodify_mode should be none, open, close\n", ""},
      {"modify_dush before the added coordinates",
       "modify_dush = 'x', if_add_int_coord = T, def_add_int_coord(:,1) = 9 9 0 0", 3,
       "Error!\nmodify_dush =          x\nmodify_dush should be none, open, close\n", ""},
      {"added before deleted coordinates",
       "if_del_int_coord = T, def_del_int_coord(:,1) = 0 0 0 0, def_del_int_coord(:,2) = 9 1 0 0, "
       "if_add_int_coord = T, def_add_int_coord(:,1) = 1 1 0 0",
       3, "", "STOP Bad def_add_int_coord definition, stop!\n"},
  };
  for (const MessageCase& c : cases) {
    const ProbeRun r = run_check(c.group, c.natom);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

TEST(Check, PassesTheDefaultsAndTheThreeModifyValues) {
  EXPECT_EQ(run_check("", 3).out, "passed; added:; deleted:\n");
  // The ends of the tolerances' ranges pass.
  for (const char* tolerances : {"symm_tol = 0, eps_test_orth = 0", "symm_tol = 0.5, eps_test_orth = 1e300"}) {
    const ProbeRun r = run_check(tolerances, 3);
    EXPECT_EQ(r.status, 0) << tolerances << ": " << r.err;
  }
  for (const char* v : {"none", "open", "close", "closed"}) {
    const ProbeRun r = run_check(std::string("modify_mode = '") + v + "', modify_dush = '" + v + "'", 3);
    EXPECT_EQ(r.status, 0) << v << ": " << r.out << r.err;
    EXPECT_EQ(r.out, "passed; added:; deleted:\n") << v;
  }
}

TEST(Check, TypesTheAddedAndDeletedCoordinatesInOrder) {
  const ProbeRun r = run_check(
      "if_add_int_coord = T, if_del_int_coord = T,\n"
      "def_add_int_coord(:,1) = 1 2 0 0, def_add_int_coord(:,2) = 1 2 3 0,\n"
      "def_add_int_coord_c(:,3) = 'b', '4', '3', '2', '1',\n"
      "def_del_int_coord(:,1) = 4 1 2 0, def_del_int_coord(:,2) = 4 3 0 0",
      4);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "passed; added: b a d; deleted: a b\n");
}

// The type rule of one coordinate, on a molecule of natom atoms: 'b', 'a',
// 'd', or 0 when check stops.
char type_of(int i1, int i2, int i3, int i4, int natom) {
  input_data::InputData k;
  input_data::init(k);
  k.if_add_int_coord = true;
  k.n_add_int_coord = 1;
  k.def_add_int_coord(1, 1) = i1;
  k.def_add_int_coord(2, 1) = i2;
  k.def_add_int_coord(3, 1) = i3;
  k.def_add_int_coord(4, 1) = i4;
  try {
    kvx::check(k, natom);
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 1);
    EXPECT_EQ(t.text(), "Bad def_add_int_coord definition, stop!");
    return 0;
  }
  return k.def_add_int_type(1).at(0);
}

TEST(Check, TypeRulesOfAnInternalCoordinate) {
  struct Row {
    int i1, i2, i3, i4, natom;
    char type;
  };
  const std::vector<Row> rows = {
      {1, 2, 0, 0, 2, 'b'},   // a bond of two distinct atoms
      {2, 1, 0, 0, 2, 'b'},   // in either order
      {3, 3, 0, 0, 3, 0},     // an atom bonded to itself
      {1, 3, 0, 0, 2, 0},     // an atom above the atom count
      {0, 1, 0, 0, 2, 0},     // atom 0
      {1, 2, 0, 1, 3, 0},     // a place after a gap
      {1, 2, 3, 0, 3, 'a'},   // an angle of three distinct atoms
      {1, 2, 1, 0, 3, 0},     // an angle whose ends are the same atom
      {1, 2, 3, -1, 3, 0},    // an angle with the fourth place at its default -1
      {1, 2, 4, 0, 3, 0},     // an angle beyond the atom count
      {1, 2, 3, 4, 4, 'd'},   // a torsion of four distinct atoms
      {1, 2, 3, 1, 4, 0},     // first and last the same
      {1, 2, 1, 4, 4, 0},     // first and third the same
      {1, 2, 3, 2, 4, 0},     // second and fourth the same
      {1, 2, 3, 5, 4, 0},     // beyond the atom count
      {-1, -1, -1, -1, 4, 0}, // an entry left at its defaults
  };
  for (const Row& r : rows)
    EXPECT_EQ(type_of(r.i1, r.i2, r.i3, r.i4, r.natom), r.type)
        << r.i1 << " " << r.i2 << " " << r.i3 << " " << r.i4 << " with " << r.natom << " atoms";
}

TEST(Check, SwitchedOffCoordinatesAreNeitherExaminedNorTyped) {
  input_data::InputData k;
  input_data::init(k);
  k.n_add_int_coord = 1;  // a bad entry, but the switch is off
  k.def_add_int_coord(1, 1) = 5;
  k.n_del_int_coord = 1;
  kvx::check(k, 2);
  EXPECT_EQ(k.def_add_int_type(1), std::string(1, '\0'));
  EXPECT_EQ(k.def_del_int_type(1), std::string(1, '\0'));
}

}  // namespace
