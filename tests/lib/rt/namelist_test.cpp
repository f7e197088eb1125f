// Namelist reads against gfortran's table, then messages, the key table
// itself, and whole programs that stop on bad input.
#include "rt/namelist.hpp"

#include <gtest/gtest.h>

#include "termination.hpp"

#include <functional>
#include <string>
#include <vector>

#include "input_case_table.hpp"
#include "process.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace namelist_test {
namespace {

using input_table::Case;
using input_table::Check;
using input_table::InputFile;

// The variables and groups of fortran_in/namelist_gen.f90, with the same
// starting values.
struct Groups {
  // The numbers start at values such as -7 and -7.5, not at zero, so a variable the read left
  // alone can be told from one it set to zero.
  int natom = -7;
  rt::Array<double, 1> mass_atom{"mass_atom", 4};
  bool if_symm = false;
  std::string modify_mode = "zzzzz";
  rt::Array<std::string, 1> ffreq{"ffreq", 2};
  rt::Array<std::string, 2> def_add_int_coord_c{"def_add_int_coord_c", 5, 2};
  rt::Array<double, 2> geom{"geom", 3, 2};
  // Four elements with subscripts -1 to 2, so nlist(-1) is the first of them and a lower bound
  // other than 1 gets exercised.
  rt::Array<int, 1> nlist{"nlist", rt::Bounds{-1, 2}};
  rt::Array<bool, 1> flags{"flags", 3};
  double temp = -7.5;
  long seed = -7;
  int other = -1;
  std::string label = rt::fit("none", 8);
  // The two key tables keep hold of the members registered in the constructor, since a later read
  // stores into them. Keep a Groups object where it was built: the tables are tied to that
  // object's variables.
  rt::Namelist kvx{"kvx"};
  rt::Namelist extra{"extra"};

  // Gives every array its starting values, then registers the members. The text lengths passed to
  // add (5, 200, 4 and 8) must agree with those in checks(), or the comparison would look at a
  // different width than the read filled.
  Groups() {
    mass_atom.fill(-7.5);
    ffreq.fill(rt::fit("ff", 200));
    def_add_int_coord_c.fill("qqqq");
    geom.fill(-7.5);
    nlist.fill(-7);
    // Mixed values, so an element that is skipped or shifted by one shows up in the comparison.
    flags(1) = true;
    flags(2) = false;
    flags(3) = true;
    kvx.add("natom", natom)
        .add("mass_atom", mass_atom)
        .add("if_symm", if_symm)
        .add("modify_mode", modify_mode, 5)
        .add("ffreq", ffreq, 200)
        .add("def_add_int_coord_c", def_add_int_coord_c, 4)
        .add("geom", geom)
        .add("nlist", nlist)
        .add("flags", flags)
        .add("temp", temp)
        .add("seed", seed);
    extra.add("other", other).add("label", label, 8);
  }

  // Lists each scalar and each array element under the name a case uses for it, such as
  // "geom(2,1)", with its kind and a pointer to it. The pointers lead into this object, so it must
  // outlive the list, and a key added to the constructor needs its entry here too.
  std::vector<Check> checks() const {
    std::vector<Check> c;
    const auto idx = [](const std::string& name, index_t i) { return name + "(" + std::to_string(i) + ")"; };
    const auto idx2 = [](const std::string& name, index_t i, index_t j) {
      return name + "(" + std::to_string(i) + "," + std::to_string(j) + ")";
    };
    // Integers carry their size because natom is an int and seed a long; the comparison has to
    // know how many bytes stand behind the pointer.
    c.push_back({"natom", Check::integer, &natom, sizeof natom});
    for (int i = 1; i <= 4; ++i) c.push_back({idx("mass_atom", i), Check::real, &mass_atom(i)});
    c.push_back({"if_symm", Check::logical, &if_symm});
    c.push_back({"modify_mode", Check::text, &modify_mode, 5});
    for (int i = 1; i <= 2; ++i) c.push_back({idx("ffreq", i), Check::text, &ffreq(i), 200});
    // The first subscript runs fastest, as in Fortran's array element order: (1,1) to (5,1), then
    // (1,2) to (5,2).
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 5; ++i)
        c.push_back({idx2("def_add_int_coord_c", i, j), Check::text, &def_add_int_coord_c(i, j), 4});
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 3; ++i) c.push_back({idx2("geom", i, j), Check::real, &geom(i, j)});
    for (int i = -1; i <= 2; ++i) c.push_back({idx("nlist", i), Check::integer, &nlist(i), sizeof(int)});
    for (int i = 1; i <= 3; ++i) c.push_back({idx("flags", i), Check::logical, &flags(i)});
    c.push_back({"temp", Check::real, &temp});
    c.push_back({"seed", Check::integer, &seed, sizeof seed});
    c.push_back({"other", Check::integer, &other, sizeof other});
    c.push_back({"label", Check::text, &label, 8});
    return c;
  }
  using index_t = rt::index_t;
};

class NamelistTable : public testing::TestWithParam<Case> {};

// Reads the groups a case lists one after another from one file, then compares the statuses, the
// variables and the line that follows. A case that does not end in "ok" is read a second time with
// the form that stops the program.
TEST_P(NamelistTable, ReadsWhatGfortranReads) {
  const Case& c = GetParam();
  // A case that lists no groups means a single read of kvx, so there is at least one status below.
  const std::vector<std::string> reads = c.reads.empty() ? std::vector<std::string>{"kvx"} : c.reads;
  Groups g;
  std::vector<std::string> statuses;
  // Stays in place when a read fails, so the table's entry for such a case has to be this same
  // word.
  std::string next = "<error>";
  {
    InputFile file(c.text());
    for (const std::string& group : reads) {
      // Any name other than kvx selects the extra group.
      rt::Namelist& nl = group == "kvx" ? g.kvx : g.extra;
      const int status = nl.read_status(file.unit());
      statuses.push_back(input_table::status_word(status));
      if (status != rt::iostat_ok) {
        // The message names the group whatever went wrong.
        EXPECT_NE(nl.message().find("&" + group), std::string::npos) << nl.message();
        // Nothing is read after the first failure. With two groups and a failure in the first,
        // statuses holds one word, and the table must list just one.
        break;
      }
    }
    // The line after the last group shows where a successful read left the file.
    if (statuses.back() == "ok") next = file.next();
  }
  EXPECT_EQ(statuses, c.statuses);
  // The values are compared after a failed read as well, so what was stored before the error
  // counts too.
  input_table::expect_values(g.checks(), c);
  EXPECT_EQ(next, c.next);

  // Fresh variables and a newly made file repeat the case from its beginning. Groups that read
  // well before pass again, and the failing one has to throw; reaching the line after the loop is
  // the failure.
  if (c.status() != "ok") {
    // The stopping form ends the program with a run-time error.
    Groups again;
    InputFile file(c.text());
    try {
      for (const std::string& group : reads) (group == "kvx" ? again.kvx : again.extra).read(file.unit());
      ADD_FAILURE() << "the read did not stop the program";
    } catch (const rt::Termination& t) {
      EXPECT_EQ(t.status(), rt::exit_runtime_error);
    }
  }
}

// Makes one test of each case in the table, named by case_name.
INSTANTIATE_TEST_SUITE_P(Gfortran, NamelistTable,
                         testing::ValuesIn(input_table::load(INPUT_TABLES_DIR "/namelist_cases.txt")),
                         input_table::case_name);

TEST(Namelist, MessagesNameGroupKeyAndWhatWasWrong) {
  const struct {
    const char* input;
    std::vector<const char*> named;
  } cases[] = {
      {"&kvx bogus=1 /", {"&kvx", "'bogus'", "unknown key"}},
      {"&kvx mass_atom(5)=1 /", {"&kvx", "mass_atom", "index 5", "1:4"}},
      {"&kvx nlist(-2)=1 /", {"&kvx", "nlist", "index -2", "-1:2"}},
      {"&kvx geom(1,3)=1 /", {"&kvx", "geom", "index 3", "dimension 2"}},
      {"&kvx natom=3.0 /", {"&kvx", "natom", "integer", "'3.0'"}},
      {"&kvx if_symm=yes /", {"&kvx", "if_symm", "logical", "'yes'"}},
      {"&kvx modify_mode=open /", {"&kvx", "modify_mode", "quoted", "'open'"}},
      {"&kvx natom=1 2 /", {"&kvx", "natom", "too many values"}},
      {"&kvx natom=1", {"&kvx", "end of file"}},
      {"&other a=1 /", {"&kvx", "end of file before &kvx"}},
  };
  // Each row gets its own Groups, so values stored before one row's error cannot reach the next.
  // The words are looked for one by one, and their order in the message is not checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Groups g;
    const std::string text = test_support::runtime_error_text([&] { g.kvx.read_text(c.input); });
    for (const char* word : c.named) EXPECT_NE(text.find(word), std::string::npos) << text;
  }

  // A unit's message names the file too.
  Groups g;
  InputFile file("&kvx natom=x /\n");
  EXPECT_EQ(g.kvx.read_status(file.unit()), rt::iostat_error);
  EXPECT_NE(g.kvx.message().find(file.path()), std::string::npos) << g.kvx.message();
}

// One value too many for a key: the message names the line the extra value
// stands on, not a later line the reader looked ahead to (the group's "/"),
// and what the extra value is: the rest of a number written with a decimal
// comma, a word such as a unit, or a further value.
TEST(Namelist, OneValueTooManyNamesItsLineAndWhatItIs) {
  // The text in said is only a part of the message. The count in parentheses is the number of
  // elements from the one named onwards: mass_atom(3) of 4 elements leaves 3 and 4, hence "2
  // elements".
  const struct {
    const char* input;
    const char* said;
  } cases[] = {
      {"&kvx\n natom = 2\n temp = 1e-8 au\n/\n",
       "line 3: key temp: too many values (1 element): the word \"au\" follows the value 1e-8; temp takes its value "
       "alone, without a unit"},
      {"&kvx\n temp = 1e-8 au, natom = 2\n/\n", "line 2: key temp: too many values (1 element): the word \"au\""},
      {"&kvx\n\n temp = 1,5e-8\n\n/\n",
       "line 3: key temp: too many values (1 element): \"1,5e-8\" reads as the two values 1 and 5e-8, the comma "
       "separating them; a decimal point is written \".\""},
      // mass_atom has 4 elements: from element 3 on, 2.5 and 1 fill it.
      {"&kvx\n mass_atom(3) = 2.5, 1,5\n/\n",
       "line 2: key mass_atom: too many values (2 elements): \"1,5\" reads as the two values 1 and 5"},
      // A comma with a blank after it separates a list: no decimal comma.
      {"&kvx\n temp = 1, 5\n/\n", "line 2: key temp: too many values (1 element): the value \"5\" follows 1"},
      {"&kvx\n temp = 0.01\n   0.02\n/\n", "line 3: key temp: too many values (1 element): the value \"0.02\" follows 0.01"},
      // An integer key: "1,5" is two integers, the comma no decimal comma.
      {"&kvx\n natom = 1,5\n/\n", "line 2: key natom: too many values (1 element): the value \"5\" follows 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Groups g;
    InputFile file(c.input);
    EXPECT_EQ(g.kvx.read_status(file.unit()), rt::iostat_error);
    EXPECT_NE(g.kvx.message().find(c.said), std::string::npos) << g.kvx.message();
  }
}

// The title line before the group is skipped, and a blank separates values as a comma does. Text
// that stops before the closing "/" gives the end status, not the error status.
TEST(Namelist, TextSourceSplitsLines) {
  Groups g;
  EXPECT_EQ(g.kvx.read_text_status("title\n&kvx natom=2,\n mass_atom=1.5 2.5\n/\n"), rt::iostat_ok);
  EXPECT_EQ(g.natom, 2);
  EXPECT_EQ(g.mass_atom(2), 2.5);
  EXPECT_EQ(g.kvx.read_text_status("&kvx natom=2"), rt::iostat_end);
}

// An integer key with a table of values reads any integer; afterwards the
// first key holding a value outside its table is named with the values it
// takes, in the order the table gives them.
TEST(Namelist, AValueOutsideAKeysTableIsNamedWithTheValuesItTakes) {
  int mode = 0;
  long level = 7;
  int free_count = 0;
  rt::Namelist nl("g");
  // The table of values goes to the key just added, so takes must directly follow its add.
  nl.add("mode", mode).takes({0, 1, 2, 3}, "0: none; 1 to 3: by overlap");
  nl.add("level", level).takes({1, 7}, "1: all; 7: vibrations");
  // This key has no table, so -40 in the first row is accepted.
  nl.add("n", free_count);
  struct Row {
    const char* input;
    const char* named;  // "" when every value is in its table
  };
  const std::vector<Row> rows = {
      {"&g mode = 3, n = -40 /", ""},
      {"&g level = 1 /", ""},
      {"&g mode = 4 /", "mode = 4 is none of the values it takes: 0, 1, 2 or 3 (0: none; 1 to 3: by overlap)"},
      {"&g mode = -1 /", "mode = -1 is none of the values it takes: 0, 1, 2 or 3 (0: none; 1 to 3: by overlap)"},
      {"&g level = 3 /", "level = 3 is none of the values it takes: 1 or 7 (1: all; 7: vibrations)"},
      {"&g mode = 9, level = 0 /", "mode = 9 is none of the values it takes"},
  };
  for (const Row& row : rows) {
    // The variables keep what the row before stored. Without the reset, the 4 read into mode in
    // the third row would still be reported in the fifth, which sets only level.
    mode = 0;
    level = 7;
    nl.read_text(row.input);
    const std::string said = nl.value_outside_table();
    // An empty entry asks for no message at all, while any other is compared with the start of the
    // message only. In the last row both keys are outside their tables, and mode is named because
    // it was added first.
    if (std::string(row.named).empty())
      EXPECT_EQ(said, "") << row.input;
    else
      EXPECT_EQ(said.substr(0, std::string(row.named).size()), row.named) << row.input;
  }
}

// The refusal comes from takes itself, before anything is read.
TEST(Namelist, ATableOfValuesBelongsToAnIntegerScalar) {
  double x = 0;
  rt::Namelist nl("g");
  nl.add("x", x);
  const std::string text = test_support::runtime_error_text([&] { nl.takes({1, 2}, "one or two"); });
  EXPECT_NE(text.find("integer key"), std::string::npos) << text;
}

// An array may be registered before it is allocated. Reading into it then is an error, and after
// the allocation the same table works without adding the key again.
TEST(Namelist, ArraysAreLookedUpWhenTheReadHappens) {
  rt::Array<double, 1> w("w");
  rt::Namelist nl("g");
  nl.add("w", w);
  const std::string text = test_support::runtime_error_text([&] { nl.read_text("&g w=1 /"); });
  EXPECT_NE(text.find("key w"), std::string::npos) << text;
  EXPECT_NE(text.find("not allocated"), std::string::npos) << text;

  w.allocate(3);
  nl.read_text("&g w(3)=4.5 /");
  EXPECT_EQ(w(3), 4.5);
}

TEST(Namelist, ViewKeysSeeOnlyTheirElements) {
  rt::Array<double, 2> m("m", 3, 3);
  m.fill(0.0);
  rt::Namelist nl("g");
  // The block starts at (2,1) and spans 1 row and 3 columns, so the key's three values go to
  // m(2,1), m(2,2) and m(2,3), one in each column.
  nl.add("row2", m.view().block(2, 1, 1, 3));
  nl.read_text("&g row2 = 1 2 3 /");
  EXPECT_EQ(m(2, 1), 1.0);
  EXPECT_EQ(m(2, 3), 3.0);
  EXPECT_EQ(m(1, 1), 0.0);
  EXPECT_EQ(m(3, 2), 0.0);
}

// Names are compared without regard to case: "NATOM" repeats "Natom", and "&G NaToM" finds group g
// and its key. The refused additions leave the first registration in force, so the value lands in
// a.
TEST(Namelist, KeyTableRefusesBadAndRepeatedNames) {
  int a = 0, b = 0;
  EXPECT_NE(test_support::runtime_error_text([&] { rt::Namelist("1group"); }).find("group name"), std::string::npos);
  rt::Namelist nl("g");
  nl.add("Natom", a);
  EXPECT_NE(test_support::runtime_error_text([&] { nl.add("NATOM", b); }).find("added twice"), std::string::npos);
  EXPECT_NE(test_support::runtime_error_text([&] { nl.add("two words", b); }).find("bad key name"), std::string::npos);
  nl.read_text("&G NaToM=4 /");
  EXPECT_EQ(a, 4);
}

// Whole programs: a namelist error ends the program with exit status 2 and a
// message on standard error that names the key.
class NamelistProgram : public testing::Test {
protected:
  // Writes the input into the scratch directory and starts the probe there. The file path must be
  // the first argument and the groups follow in reading order, as the probe expects.
  test_support::ProcessResult run(const std::string& input, const std::vector<std::string>& groups) {
    const std::string path = dir_.write("input.nml", input);
    std::vector<std::string> args{path};
    args.insert(args.end(), groups.begin(), groups.end());
    return test_support::run_process(NAMELIST_PROBE, args, dir_.path());
  }
  test_support::ScratchDir dir_;
};

TEST_F(NamelistProgram, BadInputEndsWithStatusTwoNamingTheKey) {
  const struct {
    const char* input;
    const char* group;
    const char* key;
  } cases[] = {
      {"&control natom=3, bogus=1 /\n", "control", "bogus"},
      {"&calmodes mass_atom(7)=1.0 /\n", "calmodes", "mass_atom"},
      {"&control natom=abc /\n", "control", "natom"},
      {"&control if_symm=2 /\n", "control", "if_symm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto r = run(c.input, {c.group});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(std::string("&") + c.group), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.key), std::string::npos) << r.err;
    // Searching backwards from position 0 can match only at the very start, so the message must
    // begin with "Error: ".
    EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
    // The probe prints only after a group has been read, so a failure in the first group leaves
    // standard output empty.
    EXPECT_EQ(r.out, "");
  }
}

// The first group reads well and its line is printed; looking for the second then runs into the
// end of the file.
TEST_F(NamelistProgram, MissingGroupEndsWithStatusTwo) {
  const auto r = run("&control natom=3 /\n", {"control", "calmodes"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("&calmodes"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("end of file"), std::string::npos) << r.err;
  // What the program printed before the stop stays.
  EXPECT_NE(r.out.find("after control: natom=3"), std::string::npos) << r.out;
}

// The argument "-" makes the probe read standard input. 'closed' is cut to the 5 characters of
// modify_mode, giving "close". The repeat 2*1.008 fills elements 2 and 3 of mass_atom, and element
// 4 keeps its 0. The last group ends with "&end" in place of "/".
TEST_F(NamelistProgram, GroupsInOrderFromStandardInput) {
  const std::string input =
      "Two molecules, frequencies from files\n"
      "&control natom = 3, if_symm = .true., modify_mode = 'closed' /\n"
      "&calmodes\n"
      "  mass_atom = 15.995, 2*1.008 ! O H H\n"
      "/\n"
      "&inputfile ffreq = 'a.out', 'b.out' /\n"
      "&outputfile fout = 'result.txt' &end\n";
  const auto r = test_support::run_process(NAMELIST_PROBE, {"-", "control", "calmodes", "inputfile", "outputfile"},
                                           dir_.path(), input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Every variable is printed after each group, so the lines also show that a read leaves the
  // other groups' variables as they were.
  EXPECT_EQ(r.out,
            "after control: natom=3 if_symm=T modify_mode=[close] mass_atom=0,0,0,0 ffreq=[],[] fout=[]\n"
            "after calmodes: natom=3 if_symm=T modify_mode=[close] mass_atom=15.995,1.008,1.008,0 ffreq=[],[] "
            "fout=[]\n"
            "after inputfile: natom=3 if_symm=T modify_mode=[close] mass_atom=15.995,1.008,1.008,0 "
            "ffreq=[a.out],[b.out] fout=[]\n"
            "after outputfile: natom=3 if_symm=T modify_mode=[close] mass_atom=15.995,1.008,1.008,0 "
            "ffreq=[a.out],[b.out] fout=[result.txt]\n");
}

}  // namespace
}  // namespace namelist_test
