// The check that keeps a run's inputs apart from its outputs: which names
// lead to one file, and how a run that would write over an input stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rt/inputs_and_outputs.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"

using test_support::ScratchDir;

namespace {

namespace fs = std::filesystem;

// in.dat and out.dat exist; link.dat is a symbolic link to in.dat, hard.dat
// a second name of it; dangling is a link to new.dat, which does not exist;
// sub is a directory and subl a link to it.
class Names : public ::testing::Test {
protected:
  void SetUp() override {
    dir_.write("in.dat", "input\n");
    dir_.write("out.dat", "output\n");
    fs::create_symlink("in.dat", dir_.file("link.dat"));
    fs::create_hard_link(dir_.file("in.dat"), dir_.file("hard.dat"));
    fs::create_symlink("new.dat", dir_.file("dangling"));
    fs::create_directory(dir_.file("sub"));
    fs::create_directory_symlink("sub", dir_.file("subl"));
  }
  ScratchDir dir_;
};

TEST_F(Names, LeadToOneFileByTheFileOrWhereItWillStand) {
  struct Row {
    const char* sentence;
    const char* a;
    const char* b;
    bool same;
  };
  const std::vector<Row> rows = {
      {"a name is its own file", "in.dat", "in.dat", true},
      {"a ./ spelling is the same file", "./in.dat", "in.dat", true},
      {"a way through a directory and back is the same file", "sub/../in.dat", "in.dat", true},
      {"a symbolic link is the file it points to", "link.dat", "in.dat", true},
      {"a hard link is the same file", "hard.dat", "in.dat", true},
      {"two files are not one", "in.dat", "out.dat", false},
      {"a name that does not exist yet is itself", "new.dat", "./new.dat", true},
      {"a link that does not lead anywhere yet leads to its name", "dangling", "new.dat", true},
      {"a link to a directory leads into it", "subl/new.dat", "sub/new.dat", true},
      {"the same name in another directory is another file", "new.dat", "sub/new.dat", false},
      {"a file that exists is not one that does not", "in.dat", "new.dat", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(rt::same_file(dir_.file(row.a), dir_.file(row.b)), row.same) << row.sentence;
    EXPECT_EQ(rt::same_file(dir_.file(row.b), dir_.file(row.a)), row.same) << row.sentence << " (swapped)";
  }
}

TEST_F(Names, AnInputThatIsAnOutputStopsTheRunNamingBothAndTheKeys) {
  const std::string in = dir_.file("in.dat");
  const std::string link = dir_.file("link.dat");
  const auto [printed, status] = test_support::printed_and_status([&] {
    rt::require_inputs_apart_from_outputs({{"ffreq(1)", dir_.file("out.dat")}, {"dsfile", in}},
                                          {{"", dir_.file("new.dat")}, {"flog", link}});
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(printed, "Error! dsfile '" + in + "' is the file " + link +
                         " (flog) that this run writes, so it would be lost before it is read.\n"
                         "Rename or move it, and name it so in the input. Stop!\n");
  EXPECT_EQ(dir_.read("in.dat"), "input\n");
}

TEST_F(Names, InputsApartFromOutputsAndBlankNamesPassTheCheck) {
  const auto [printed, status] = test_support::printed_and_status([&] {
    rt::require_inputs_apart_from_outputs({{"ffreq(1)", dir_.file("in.dat")}, {"fnacme", ""}, {"ftdipd", "   "}},
                                          {{"", dir_.file("out.dat")}, {"", ""}, {"", dir_.file("new.dat")}});
  });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(printed, "");
}

}  // namespace
