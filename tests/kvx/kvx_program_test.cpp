// The program kvx as a user runs it, each run in its own directory: start-up,
// the report it opens, and the ways its input ends a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.hpp"
#include "scratch_dir.hpp"

namespace {

const std::string valid_input = "&kvx\n  ffreq = 's0.log', 's1.log'\n/\n";

bool exists(const test_support::ScratchDir& dir, const std::string& name) {
  return std::filesystem::exists(dir.file(name));
}

TEST(KvxProgram, AValidInputRunsToTheEndWithAFreshReport) {
  test_support::ScratchDir dir;
  dir.write("kvx.inp", valid_input);
  dir.write("kvx.out", "left over from an earlier run\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp", "ignored", "arguments"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(exists(dir, "kvx.out"));
  EXPECT_EQ(dir.read("kvx.out"), "");
}

TEST(KvxProgram, NoArgumentOrNoInputFileExits2WithoutAReport) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    const char* named;
  };
  const std::vector<Row> rows = {
      {"no argument", {}, "no input file"},
      {"a missing input file", {"missing.inp"}, "missing.inp"},
      {"a directory", {"."}, "'.'"},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    const auto r = test_support::run_process(KVX_PROGRAM, row.args, dir.path());
    EXPECT_EQ(r.status, 2) << row.what;
    EXPECT_NE(r.err.find(row.named), std::string::npos) << row.what << ": " << r.err;
    EXPECT_FALSE(exists(dir, "kvx.out")) << row.what;
  }
}

TEST(KvxProgram, UnreadableInputExits2NamingTheKeyWithoutAReport) {
  struct Row {
    const char* what;
    const char* input;
    const char* named;
  };
  const std::vector<Row> rows = {
      {"an unknown key", "&kvx ffreq = 'a', 'b', eckart = 2 /\n", "eckart"},
      {"a bad index", "&kvx ffreq(3) = 'c' /\n", "ffreq"},
      {"a blank text atom field", "&kvx ffreq = 'a', 'b', def_add_int_coord_c(1:3,2) = 'a', '1', '2' /\n",
       "def_add_int_coord_c(4,2)"},
      {"no group kvx", "&control ffreq = 'a', 'b' /\n", "&kvx"},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    dir.write("kvx.inp", row.input);
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(r.status, 2) << row.what;
    EXPECT_NE(r.err.find(row.named), std::string::npos) << row.what << ": " << r.err;
    EXPECT_FALSE(exists(dir, "kvx.out")) << row.what;
  }
}

TEST(KvxProgram, AMissingFrequencyFileKeyExits1NamingIt) {
  test_support::ScratchDir dir;
  dir.write("kvx.inp", "&kvx ffreq = 's0.log' /\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ffreq(2)"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(dir, "kvx.out"));
}

}  // namespace
