// The README against the programs: every key an input reader accepts has its
// row in the README's key table of that program, with its type, its shape
// and its default as the reader gives them, and no row names a key the
// reader refuses; the column tables name the columns the result files
// hold; the table of files says which keys write which files, as kvx does;
// every program answers -h and --help with a usage that names a section the
// README has; a program that reads standard input says so on a terminal;
// and the example script prints the report's frequency blocks it names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../corvane/corvane_fixtures.hpp"
#include "corvane/input.hpp"
#include "corvane/run_data.hpp"
#include "kvx/reading/input_data.hpp"
#include "kvx/kvx_cart/kvx_cart_main.hpp"
#include "process.hpp"
#include "rt/namelist.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"
#include "tools/numfreq/tessim.hpp"
#include "tools/turbomole/dipole/falmont_keys.hpp"

extern char** environ;

namespace readme_test {
namespace {

using test_support::read_file;
using test_support::ScratchDir;

const std::string readme_path = std::string(KVX_SOURCE_DIR) + "/README.md";

const std::string& readme() {
  static const std::string text = read_file(readme_path);
  return text;
}

std::string trimmed(std::string_view s) { return std::string(rt::trim(rt::adjustl(s))); }

// The cells of a table row "| a | b |", split at the bars that are not
// written as "\|".
std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (line[i] == '|') {
      cells.push_back(trimmed(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// The rows (without the header and the rule) of the first table after the
// first line of the README that holds marker.
std::vector<std::vector<std::string>> table_after(const std::string& marker) {
  std::istringstream in(readme());
  std::string line;
  bool found = false;
  std::vector<std::vector<std::string>> rows;
  int in_table = 0;
  while (std::getline(in, line)) {
    if (!found) {
      found = line.find(marker) != std::string::npos;
      continue;
    }
    if (line.rfind("|", 0) == 0) {
      if (++in_table > 2) rows.push_back(cells_of(line));
    } else if (in_table > 0) {
      break;
    }
  }
  EXPECT_TRUE(found) << "the README has no line with " << marker;
  return rows;
}

// What stands between the first pair of backticks of a cell.
std::string in_backticks(const std::string& cell) {
  const std::size_t a = cell.find('`');
  if (a == std::string::npos) return "";
  const std::size_t b = cell.find('`', a + 1);
  return cell.substr(a + 1, b - a - 1);
}

// --- key tables -----------------------------------------------------------

// The value a key holds, as a text, or its first element.
struct Held {
  rt::InputItem::Type type;
  std::vector<std::string> texts;  // every element of a text key
  std::vector<double> numbers;     // every element of a numeric or logical key
};

Held held(const rt::Namelist::Key& k) {
  const rt::Namelist::Shape s = k.shape();
  std::size_t count = 1;
  for (const rt::Bounds& b : s.bounds) count *= static_cast<std::size_t>(b.upper - b.lower + 1);
  Held h{k.type, {}, {}};
  // Elements in storage order: a key's storage is contiguous here.
  for (std::size_t i = 0; i < count; ++i) {
    switch (k.type) {
      case rt::InputItem::Type::int32: h.numbers.push_back(static_cast<const int*>(s.first)[i]); break;
      case rt::InputItem::Type::int64:
        h.numbers.push_back(static_cast<double>(static_cast<const long*>(s.first)[i]));
        break;
      case rt::InputItem::Type::real64: h.numbers.push_back(static_cast<const double*>(s.first)[i]); break;
      case rt::InputItem::Type::logical: h.numbers.push_back(static_cast<const bool*>(s.first)[i] ? 1 : 0); break;
      case rt::InputItem::Type::text: h.texts.push_back(static_cast<const std::string*>(s.first)[i]); break;
    }
  }
  return h;
}

// A default of the README as a number: the value, converted from the unit
// word after it where there is one (corvane's units), else as written.
double number_of(const std::string& value) {
  std::istringstream in(value);
  double v = 0;
  in >> v;
  std::string unit;
  if (in >> unit) {
    const bool known = corvane::get_au(v, unit);
    EXPECT_TRUE(known) << "unknown unit in the default " << value;
  }
  return v;
}

// Checks one key row: the type and shape cell against the key, and the
// default cell against what the program's defaults give it.
void check_row(const rt::Namelist::Key& k, const std::string& type_cell, const std::string& default_cell) {
  SCOPED_TRACE("key " + k.name + ": type \"" + type_cell + "\", default \"" + default_cell + "\"");
  // A list key's type is plural before its shape: "reals (1500)".
  const bool plural = type_cell.find("s (") != std::string::npos;
  switch (k.type) {
    case rt::InputItem::Type::int32:
    case rt::InputItem::Type::int64: EXPECT_EQ(type_cell.rfind("integer", 0), 0u); break;
    case rt::InputItem::Type::real64: EXPECT_EQ(type_cell.rfind("real", 0), 0u); break;
    case rt::InputItem::Type::logical: EXPECT_EQ(type_cell.rfind("logical", 0), 0u); break;
    case rt::InputItem::Type::text:
      EXPECT_TRUE(type_cell.rfind("file name", 0) == 0 || type_cell.rfind("text", 0) == 0);
      break;
  }
  if (k.type == rt::InputItem::Type::int64) {
    EXPECT_NE(type_cell.find("64-bit"), std::string::npos);
  }
  // The shape of a list key, "(4, 1500)"; a text key's declared length,
  // "(5)", where it is no file name.
  const rt::Namelist::Shape shape = k.shape();
  EXPECT_EQ(plural, k.rank > 0);
  std::string extents;
  for (const rt::Bounds& b : shape.bounds)
    extents += (extents.empty() ? "(" : ", ") + std::to_string(b.upper - b.lower + 1);
  if (k.rank > 0) {
    EXPECT_NE(type_cell.find(extents + ")"), std::string::npos) << extents;
  }
  if (k.rank == 0 && type_cell.rfind("text", 0) == 0) {
    EXPECT_NE(type_cell.find("(" + std::to_string(k.len) + ")"), std::string::npos);
  }

  if (default_cell.rfind("none", 0) == 0) return;
  const Held h = held(k);
  if (default_cell == "blank") {
    ASSERT_FALSE(h.texts.empty());
    for (const std::string& t : h.texts) EXPECT_TRUE(rt::is_blank(t));
    return;
  }
  const std::string value = in_backticks(default_cell);
  ASSERT_FALSE(value.empty()) << "a default is written in backticks, \"blank\" or \"none\"";
  if (k.type == rt::InputItem::Type::text) {
    // 'a', 'b': one quoted text per element.
    std::vector<std::string> expected;
    for (std::size_t at = value.find('\''); at != std::string::npos;) {
      const std::size_t end = value.find('\'', at + 1);
      expected.push_back(value.substr(at + 1, end - at - 1));
      at = value.find('\'', end + 1);
    }
    ASSERT_EQ(expected.size(), h.texts.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(trimmed(h.texts[i]), expected[i]);
    return;
  }
  double expected = 0;
  if (k.type == rt::InputItem::Type::logical) {
    ASSERT_TRUE(value == ".true." || value == ".false.");
    expected = value == ".true." ? 1 : 0;
  } else {
    expected = number_of(value);
  }
  // A list key's default stands in every entry.
  if (k.rank > 0) {
    EXPECT_NE(default_cell.find("in every entry"), std::string::npos);
  }
  for (const double v : h.numbers) EXPECT_NEAR(v, expected, 1e-7 * std::fabs(expected)) << value;
}

// The keys of a table under marker, against the keys of a group: both ways,
// each with its type, shape and default. group_cell: the column that names
// the group where one table holds several (0: none).
void check_key_table(const std::string& marker, const std::vector<const rt::Namelist*>& groups,
                     std::size_t group_cell = 0) {
  SCOPED_TRACE(marker);
  const auto rows = table_after(marker);
  std::map<std::string, const std::vector<std::string>*> in_readme;
  for (const auto& row : rows) {
    ASSERT_GE(row.size(), 4u);
    const std::string key = in_backticks(row[0]);
    const std::string group = group_cell > 0 ? in_backticks(row[group_cell]) : "";
    EXPECT_TRUE(in_readme.emplace(group + key, &row).second) << key << " has two rows";
  }
  std::set<std::string> accepted;
  for (const rt::Namelist* g : groups)
    for (const rt::Namelist::Key& k : g->keys()) {
      const std::string name = (group_cell > 0 ? "&" + g->group() : "") + k.name;
      accepted.insert(name);
      const auto found = in_readme.find(name);
      if (found == in_readme.end()) {
        ADD_FAILURE() << "the reader accepts " << name << ", which the README's table lacks";
        continue;
      }
      const std::vector<std::string>& row = *found->second;
      const std::size_t type = group_cell > 0 ? 2 : 1;
      check_row(k, row[type], row[type + 1]);
    }
  for (const auto& [name, row] : in_readme)
    EXPECT_TRUE(accepted.count(name)) << "the README's table names " << name << ", which the reader refuses";
}

TEST(ReadmeKeyTables, KvxGroupKeyByKeyWithItsTypeShapeAndDefault) {
  input_data::InputData keys;
  input_data::init(keys);
  const rt::Namelist group = input_data::key_table(keys);
  check_key_table("### kvx: the input group &kvx", {&group});
}

TEST(ReadmeKeyTables, CorvaneBlockKeyByKeyWithItsTypeAndDefaultInItsUnit) {
  corvane::InputFile keys;
  corvane::VibData vib;
  corvane::FcData fc;
  int unit = 0;
  corvane::init(keys, vib, fc, unit);
  const rt::Namelist group = corvane::key_table(keys);
  check_key_table("### corvane: the input block &spec_sums", {&group});
}

// A real key's type cell names what it measures ("real, energy", "real,
// dipole"), which is the quantity whose units the key takes; a plain
// "real" takes no unit.
TEST(ReadmeKeyTables, CorvaneRealKeysNameTheQuantityWhoseUnitsTheyTake) {
  const std::map<std::string, corvane::Quantity> named = {{"real", corvane::Quantity::none},
                                                          {"real, energy", corvane::Quantity::energy},
                                                          {"real, dipole", corvane::Quantity::dipole}};
  for (const auto& row : table_after("### corvane: the input block &spec_sums")) {
    if (row[1].rfind("real", 0) != 0) continue;
    const auto quantity = named.find(row[1]);
    ASSERT_NE(quantity, named.end()) << row[0] << ": \"" << row[1] << "\"";
    EXPECT_EQ(corvane::key_quantity(in_backticks(row[0])), quantity->second) << row[0];
  }
}

TEST(ReadmeKeyTables, KvxCartGroupKeyByKeyWithItsDefaults) {
  // The defaults are those of a group that names no key.
  ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_read(unit, dir.write("control", "&control /\n"));
  kvx_cart::Control k = kvx_cart::read_control(unit);
  rt::close(unit);
  const rt::Namelist group = kvx_cart::control_group(k);
  check_key_table("### kvx_cart: the group &control", {&group});
}

TEST(ReadmeKeyTables, FalmontsFourGroupsKeyByKey) {
  falmont::Keys k;
  const std::vector<rt::Namelist> groups = falmont::key_groups(k);
  std::vector<const rt::Namelist*> pointers;
  for (const rt::Namelist& g : groups) pointers.push_back(&g);
  check_key_table("`falmont` reads four groups from standard input", pointers, 1);
}

TEST(ReadmeKeyTables, TessimGroupKeyByKey) {
  numfreq::Control control;
  const rt::Namelist group = numfreq::control_group(control);
  check_key_table("The group `&control` of `tessim`", {&group});
}

// --- result files -----------------------------------------------------------

// The names in the first column of a table.
std::vector<std::string> column_names(const std::string& marker) {
  std::vector<std::string> names;
  for (const auto& row : table_after(marker)) names.push_back(in_backticks(row[0]));
  return names;
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

const char* const example_files[] = {"h2co_s0.out", "h2co_cation.out"};

void copy_example(const ScratchDir& dir) {
  for (const char* name : example_files)
    dir.write(name, read_file(std::string(KVX_EXAMPLE_DIR) + "/" + name));
}

test_support::ProcessResult run_kvx(const ScratchDir& dir, const std::string& keys) {
  dir.write("kvx.inp", "&kvx\n  ffreq = 'h2co_s0.out', 'h2co_cation.out'\n" + keys + "/\n");
  return test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
}

TEST(ReadmeResultColumns, TheColumnTablesNameTheColumnsOfTheFilesTheProgramsWrite) {
  ScratchDir dir;
  copy_example(dir);
  const auto kvx = run_kvx(dir, "");
  ASSERT_EQ(kvx.status, 0) << kvx.out << kvx.err;
  dir.write("corvane.inp", "&spec_sums\n  dsfile = kvx.cart.dat\n  ead = 10.72 eV\n  maxvib = 3\n/\n");
  // One rank, started without the launcher.
  const auto corvane = corvane_test::run_corvane(dir, "corvane.inp");
  ASSERT_EQ(corvane.status, 0) << corvane.out << corvane.err;

  // The mode table of both result files: its header line, two lines under
  // "BEGIN_OUTPUT_1".
  const std::vector<std::string> mode_columns = column_names("The mode table of `kvx.cart.dat`");
  for (const char* file : {"kvx.cart.dat", "kvx.dint.dat"}) {
    const std::vector<std::string> lines = lines_of(dir.read(file));
    std::size_t at = 0;
    while (at < lines.size() && lines[at].find("BEGIN_OUTPUT_1") == std::string::npos) ++at;
    ASSERT_LT(at + 2, lines.size()) << file;
    EXPECT_EQ(words_of(lines[at + 2]), mode_columns) << file;
  }

  const std::vector<std::string> spectrum = lines_of(dir.read("spec.sums.spec.dat"));
  ASSERT_FALSE(spectrum.empty());
  EXPECT_EQ(words_of(spectrum[0]), column_names("`spec.sums.spec.dat`: one header line"));

  // The sticks: seven columns before "|", the list of excited modes after it.
  const std::vector<std::string> stick_columns = column_names("(the sticks): a header");
  ASSERT_EQ(stick_columns.size(), 8u);
  for (const char* file : {"spec.sums.emi.dirac.dat", "spec.sums.abs.dirac.dat"}) {
    const std::string header = lines_of(dir.read(file)).at(0);
    const std::size_t bar = header.find('|');
    ASSERT_NE(bar, std::string::npos) << header;
    EXPECT_EQ(words_of(header.substr(0, bar)),
              std::vector<std::string>(stick_columns.begin(), stick_columns.end() - 1));
    std::string list = trimmed(header.substr(bar + 1));
    EXPECT_EQ(trimmed(list.substr(0, list.rfind('>'))), stick_columns.back()) << header;
  }
  // The product states: the same seven, then the selected modes 1, 2, ...
  for (const char* file : {"spec.sums.emi.dat", "spec.sums.abs.dat"}) {
    const std::vector<std::string> lines = lines_of(dir.read(file));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(words_of(lines[0]).at(0), "Original");
    const std::vector<std::string> words = words_of(lines[1]);
    ASSERT_GT(words.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 7),
              std::vector<std::string>(stick_columns.begin(), stick_columns.end() - 1));
    for (std::size_t i = 7; i < words.size(); ++i) EXPECT_EQ(words[i], std::to_string(i - 6));
  }
}

// The result files of kvx in a folder after a run (its report and the
// inputs left out).
std::set<std::string> written_by_kvx(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "kvx.inp" && name != "h2co_s0.out" && name != "h2co_cation.out") names.insert(name);
  }
  return names;
}

TEST(ReadmeResultColumns, TheTableOfFilesNamesTheKeyThatWritesEachFile) {
  const std::set<std::string> always = {"kvx.out",      "kvx.cart.dat", "kvx.cart.abs", "kvx.dx.x.com",
                                        "kvx.dx.x.xyz", "kvx.dx.v.xyz", "kvx.vib1.xyz", "kvx.vib2.xyz"};
  const std::set<std::string> internal = {"kvx.dint.dat", "kvx.dint.abs"};
  struct Row {
    const char* key;  // as the README's table writes it, and as the input gives it
    std::set<std::string> more;
  };
  const Row rows[] = {
      {"", internal},
      {"set_cart = .true.", {}},
      {"dushin_int = .true.", {"kvx.dint.dat", "kvx.dint.abs", "kvx.diso.dat", "kvx.diso.abs", "kvx.disc.dat",
                               "kvx.disc.abs"}},
      {"proj_reorg = .true.", {"kvx.dint.dat", "kvx.dint.abs", "proj_reorg.dat"}},
      {"if_output_bin = .true.", {"kvx.dint.dat", "kvx.dint.abs", "kvx.cart.bin", "kvx.dint.bin"}},
      {"if_rrs = .true.", {"kvx.dint.dat", "kvx.dint.abs", "kvx.cart.rrs1", "kvx.cart.rrs2", "kvx.dint.rrs1",
                           "kvx.dint.rrs2"}},
  };
  const auto files_table = table_after("Which keys write which files");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    ScratchDir dir;
    copy_example(dir);
    const auto r = run_kvx(dir, std::string("  ") + row.key + "\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::set<std::string> expected = always;
    expected.insert(row.more.begin(), row.more.end());
    EXPECT_EQ(written_by_kvx(dir), expected);
    // The README's row of each file the key adds names the key.
    for (const std::string& file : row.more) {
      if (std::string(row.key).empty() || internal.count(file)) continue;
      const std::string extension = file.substr(file.rfind('.'));
      bool named = false;
      for (const auto& cells : files_table)
        if ((cells[0].find("`" + file + "`") != std::string::npos ||
             cells[0].find("`*" + extension + "`") != std::string::npos) &&
            cells[2].find(std::string("`") + row.key + "`") != std::string::npos)
          named = true;
      EXPECT_TRUE(named) << file << " has no row in the README's table that names `" << row.key << "`";
    }
  }
}

// --- help -------------------------------------------------------------------

struct Program {
  const char* name;
  const char* path;
};

const Program programs[] = {
    {"kvx", KVX_PROGRAM},         {"corvane", CORVANE_PROGRAM}, {"kvx_cart", KVX_CART_PROGRAM},
    {"falmont", FALMONT_PROGRAM}, {"falquin", FALQUIN_PROGRAM}, {"falbrek", FALBREK_PROGRAM},
    {"nimbrel", NIMBREL_PROGRAM}, {"tessim", TESSIM_PROGRAM},   {"ruvolt", RUVOLT_PROGRAM},
};

// The README sections a usage names: section "..." (its lines joined).
std::vector<std::string> sections_named(const std::string& usage) {
  std::string joined;
  for (const std::string& w : words_of(usage)) joined += (joined.empty() ? "" : " ") + w;
  std::vector<std::string> sections;
  for (std::size_t at = joined.find("section \""); at != std::string::npos; at = joined.find("section \"", at + 1)) {
    const std::size_t begin = at + 9;
    sections.push_back(joined.substr(begin, joined.find('"', begin) - begin));
  }
  return sections;
}

TEST(ProgramHelp, EveryProgramAnswersHelpWithItsUsageAndAReadmeSectionAndExitsZero) {
  // corvane answers before the MPI library starts; were it to start, it
  // would need no launcher.
  corvane_test::set_mpi_environment();
  for (const Program& p : programs)
    for (const char* ask : {"-h", "--help"}) {
      SCOPED_TRACE(std::string(p.name) + " " + ask);
      ScratchDir dir;
      const auto r = test_support::run_process(p.path, {ask}, dir.path());
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
      EXPECT_NE(r.out.find(std::string(" ") + p.name), std::string::npos) << r.out;
      // What it reads and writes, in a few lines.
      EXPECT_TRUE(r.out.find("Reads") != std::string::npos || r.out.find("reads") != std::string::npos ||
                  r.out.find("Asks") != std::string::npos)
          << r.out;
      EXPECT_TRUE(r.out.find("Writes") != std::string::npos || r.out.find("writes") != std::string::npos) << r.out;
      EXPECT_LE(std::count(r.out.begin(), r.out.end(), '\n'), 14) << r.out;
      const std::vector<std::string> sections = sections_named(r.out);
      EXPECT_FALSE(sections.empty()) << r.out;
      for (const std::string& s : sections)
        EXPECT_NE(readme().find("\n### " + s + "\n"), std::string::npos) << "the README has no section \"" << s << "\"";
      // Help reads nothing and writes nothing.
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

// Under mpirun every rank is asked for help; the usage comes once, from the
// first, and the job ends with status 0, having written nothing.
TEST(ProgramHelp, CorvaneUnderALauncherOfThreeRanksPrintsItsUsageOnce) {
  ScratchDir dir;
  const auto r = corvane_test::run_corvane(dir, "--help", 3, 120);
  EXPECT_EQ(r.status, 0) << r.err;
  std::size_t copies = 0;
  for (std::size_t at = r.out.find("Usage: "); at != std::string::npos; at = r.out.find("Usage: ", at + 1)) ++copies;
  EXPECT_EQ(copies, 1u) << r.out;
  EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Runs program with a terminal as its standard input (a pseudo-terminal)
// and returns what it wrote on standard error within its first seconds; the
// terminal then ends the input (Ctrl-D) and the program ends.
std::string standard_error_on_a_terminal(const std::string& program, const std::string& dir) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  EXPECT_GE(slave, 0);
  int err[2];
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  close(err[1]);
  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buffer[512];
  while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{err[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    const ssize_t n = read(err[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  // Ctrl-D at the start of a line ends the terminal's input.
  EXPECT_EQ(write(master, "\x04", 1), 1);
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(err[0]);
  close(master);
  return said;
}

TEST(ProgramHelp, AProgramThatReadsStandardInputSaysSoWhenItIsATerminal) {
  const std::pair<Program, const char*> rows[] = {
      {{"kvx_cart", KVX_CART_PROGRAM}, "the group &control"},
      {{"falmont", FALMONT_PROGRAM}, "the groups &control, &calmodes, &inputfile and &outputfile"},
  };
  for (const auto& [p, what] : rows) {
    SCOPED_TRACE(p.name);
    ScratchDir dir;
    const std::string said = standard_error_on_a_terminal(p.path, dir.path());
    EXPECT_EQ(said.rfind(std::string(p.name) + " reads " + what + " from standard input (" + p.name + " < input)", 0),
              0u)
        << said;
    EXPECT_NE(said.find("Ctrl-D"), std::string::npos) << said;
    EXPECT_NE(said.find(std::string(p.name) + " --help"), std::string::npos) << said;
  }
  // From a file or a pipe it says nothing of the kind.
  ScratchDir dir;
  const auto r = test_support::run_process(KVX_CART_PROGRAM, {}, dir.path(), "");
  EXPECT_EQ(r.err.find("from standard input"), std::string::npos) << r.err;
}

// --- the first screen and the example script ----------------------------------

TEST(ReadmeFirstScreen, HoldsTheModelAndTheQuickStart) {
  std::istringstream in(readme());
  std::string first, line;
  for (int n = 0; n < 62 && std::getline(in, line); ++n) first += line + "\n";
  for (const char* text : {"## Quick start", "bash scripts/example", "bash scripts/test", "each mode by itself",
                           "at 0 K", "sum over states", "&kvx", "&spec_sums", "ffreq", "ead", "mpirun",
                           "--allow-run-as-root", "the lower state first", "in hartree unless a unit follows it"})
    EXPECT_NE(first.find(text), std::string::npos) << text;
}

TEST(ExampleScript, PrintsTheReportsFrequencyBlocksAndNothingElse) {
  // The awk program of scripts/example, run as the script runs it, on the
  // report of the example.
  const std::string script = read_file(std::string(KVX_SOURCE_DIR) + "/scripts/example");
  const std::size_t begin = script.find("awk '");
  ASSERT_NE(begin, std::string::npos);
  const std::string program = script.substr(begin + 5, script.find('\'', begin + 5) - begin - 5);
  ScratchDir dir;
  copy_example(dir);
  ASSERT_EQ(run_kvx(dir, "").status, 0);
  const auto r = test_support::run_process("/usr/bin/awk", {program, dir.file("kvx.out")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Four blocks (original and projected, each state) of four lines: the
  // heading, the state, ten frequencies, two more.
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 16u) << r.out;
  const char* const headings[] = {"  Original freq", "  Projected freq"};
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(lines[4 * b], headings[b % 2]);
    EXPECT_EQ(lines[4 * b + 1], "  Mol  " + std::to_string(b / 2 + 1) + "    Frequency (cm^-1)");
  }
  // Modes 7 and 12 of the projected blocks: NWChem's P.Frequency of S0 and
  // of the cation (examples/h2co_nwchem/README.md).
  EXPECT_NE(lines[6].find("1198.45"), std::string::npos) << lines[6];
  EXPECT_NE(lines[7].find("2967.66"), std::string::npos) << lines[7];
  EXPECT_NE(lines[14].find("869.47"), std::string::npos) << lines[14];
  EXPECT_NE(lines[15].find("2927.4"), std::string::npos) << lines[15];
}

}  // namespace
}  // namespace readme_test
