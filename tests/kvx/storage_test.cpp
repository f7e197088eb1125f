// The work storage of modules parameters and newdushin, which no step of a
// run reaches: its create and release operations.
#include <gtest/gtest.h>

#include <string>

#include "kvx/relation/newdushin.hpp"
#include "kvx/parameters.hpp"
#include "array_shape.hpp"
#include "rt/stop.hpp"

namespace {

using kvx_test::shape;

// Runs f and returns the message of the run-time error it ends with.
template <class F>
std::string runtime_error_of(F&& f) {
  try {
    f();
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
    return t.message();
  }
  return "no error";
}

TEST(ParametersVariables, CreatesTheWorkArraysAndReleasesThemOnce) {
  parameters::Variables v;
  parameters::allocate_variables(v, 2, 6);
  EXPECT_EQ(shape(v.x), "1:3,1:2,1:2");
  EXPECT_EQ(shape(v.irrep), "1:6,1:2");
  EXPECT_EQ(v.irrep(6, 2), std::string(6, '\0'));
  EXPECT_EQ(v.symbol(2, 2).size(), 3u);
  EXPECT_EQ(shape(v.new_dush_int), "1:6,1:6,1:2");
  EXPECT_EQ(shape(v.nacme_mass), "1:2");
  EXPECT_EQ(shape(v.bond_new), "1:2,1:2");
  EXPECT_EQ(shape(v.intdefs), "1:4,1:6000,1:2");
  EXPECT_EQ(shape(v.redtrs), "1:6000,1:6000,1:2");  // whatever the molecule
  EXPECT_EQ(shape(v.bs), "1:6000,1:6,1:2");
  EXPECT_EQ(shape(v.bonds), "1:500,1:500,1:2");

  EXPECT_EQ(runtime_error_of([&] { parameters::allocate_variables(v, 2, 6); }),
            "Error: array 'parameters%x' is already allocated");

  parameters::deallocate_variables(v);
  EXPECT_EQ(shape(v.redtrs), "absent");
  EXPECT_EQ(shape(v.bonds), "absent");
  // Release checks nothing first: an absent array is an error.
  EXPECT_EQ(runtime_error_of([&] { parameters::deallocate_variables(v); }),
            "Error: array 'parameters%x' is not allocated");
}

TEST(Newdushin, ModeOrderArraysExistOnlyForAPositiveCoordinateCount) {
  newdushin::Data nd;
  newdushin::allocate_modify_ord(nd, 0);
  EXPECT_EQ(shape(nd.modify_ord), "absent");

  newdushin::allocate_modify_ord(nd, 6);
  EXPECT_EQ(shape(nd.modify_ord), "1:6");
  EXPECT_EQ(shape(nd.new_dush_n3), "1:6,1:6,1:2");
  EXPECT_EQ(shape(nd.new_symm_n3), "1:6,1:2");
  EXPECT_EQ(nd.new_symm_n3(1, 1).size(), 4u);
  EXPECT_EQ(shape(nd.new_sge_n3), "1:6");
  EXPECT_EQ(runtime_error_of([&] { newdushin::allocate_modify_ord(nd, 6); }),
            "Error: array 'newdushin%modify_ord' is already allocated");

  newdushin::deallocate_modify_ord(nd, 0);  // does nothing
  EXPECT_EQ(shape(nd.modify_ord), "1:6");
  newdushin::deallocate_modify_ord(nd, 6);
  newdushin::deallocate_modify_ord(nd, 6);  // skips what is absent
  EXPECT_EQ(shape(nd.new_dush_n3), "absent");
}

TEST(Newdushin, BlockArraysFollowTheBlockModeCount) {
  newdushin::Data nd;
  newdushin::allocatenewdushindata(nd, 9);
  EXPECT_EQ(shape(nd.new_n), "absent");  // modify_n3 = 0

  nd.modify_n3 = 4;
  newdushin::allocatenewdushindata(nd, 9);
  EXPECT_EQ(shape(nd.new_n), "1:4");
  EXPECT_EQ(shape(nd.new_symm), "1:4,1:2");
  EXPECT_EQ(shape(nd.new_lam), "1:4,1:2");
  EXPECT_EQ(shape(nd.new_dush), "1:4,1:4,1:2");
  EXPECT_EQ(shape(nd.c_nac_block), "1:9,1:4,1:2");
  EXPECT_EQ(shape(nd.freq_q_block), "1:4,1:2");
  newdushin::deallocatenewdushindata(nd);
  EXPECT_EQ(shape(nd.c_nac_block), "absent");
  newdushin::deallocatenewdushindata(nd);

  // A negative count still creates the arrays, with no extent in k.
  nd.modify_n3 = -3;
  newdushin::allocatenewdushindata(nd, 9);
  EXPECT_EQ(shape(nd.new_dush), "1:0,1:0,1:2");
  EXPECT_EQ(shape(nd.c_nac_block), "1:9,1:0,1:2");
  newdushin::deallocatenewdushindata(nd);
  EXPECT_EQ(shape(nd.new_dush), "absent");
}

}  // namespace
