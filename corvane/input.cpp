#include "corvane/input.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "corvane/constants.hpp"
#include "rt/format.hpp"
#include "rt/list_input.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

// Input lines are taken up to this length, block lines up to the next; a
// longer line names a file by a long path, and its name is taken whole.
constexpr std::size_t input_line_len = 400 + rt::file_name_capacity;
constexpr std::size_t block_line_len = 200;
constexpr int echo_rule_len = 100;
constexpr std::size_t echo_key_len = 30;

// The unit table: the unit's name in small letters, how many of it make
// one atomic unit (1 for the names that leave a value unchanged) and the
// quantity it measures. Each unit is taken in its usual spellings: hartree
// and Eh are the atomic unit of energy, cm^-1 is cm-1, D is debye. "k" (kelvin) converts nothing: a temperature is no
// quantity of any key, and an energy given in it would stay a number of
// hartree.
struct UnitFactor {
  std::string_view name;
  double factor;
  Quantity quantity;
};
constexpr UnitFactor unit_table[] = {
    {"a.u.", 1.0, Quantity::any},
    {"au", 1.0, Quantity::any},
    {"cm-1", hartree_to_wavenumber, Quantity::energy},
    {"cm^-1", hartree_to_wavenumber, Quantity::energy},
    {"d", debye_per_au, Quantity::dipole},
    {"db", debye_per_au, Quantity::dipole},
    {"debye", debye_per_au, Quantity::dipole},
    {"eh", 1.0, Quantity::energy},
    {"ev", hartree_to_ev, Quantity::energy},
    {"fs", au_time_fs, Quantity::time},
    {"hartree", 1.0, Quantity::energy},
    {"k", 1.0, Quantity::temperature},
    {"ps", au_time_ps, Quantity::time},
};

const UnitFactor* find_unit(std::string_view unit) {
  const std::string name = rt::to_lower(rt::trim(rt::adjustl(unit)));
  for (const UnitFactor& u : unit_table)
    if (name == u.name) return &u;
  return nullptr;
}

// The quantity of each key that has one; every other real key is a plain
// number (a ratio, a threshold, a factor).
struct KeyQuantity {
  std::string_view key;
  Quantity quantity;
};
constexpr KeyQuantity key_quantities[] = {
    {"ead", Quantity::energy},   {"fwhm", Quantity::energy},        {"degauss", Quantity::energy},
    {"dw", Quantity::energy},    {"gamma", Quantity::energy},       {"dipole_emi", Quantity::dipole},
    {"dipole_abs", Quantity::dipole},
};

// The quantity as the messages name it.
const char* name_of(Quantity q) {
  switch (q) {
    case Quantity::energy: return "an energy";
    case Quantity::dipole: return "a dipole";
    case Quantity::time: return "a time";
    case Quantity::temperature: return "a temperature";
    default: return "a plain number";
  }
}

// The units a key of quantity q (an energy or a dipole) takes, as the
// messages name them.
const char* units_taken(Quantity q) {
  return q == Quantity::energy ? "eV, cm-1 (cm^-1) or hartree (Eh, au, a.u.), or without a unit in hartree"
                               : "debye (D, db) or au (a.u.), or without a unit in atomic units";
}

// The entry of a value with a unit as the group reads it, and the echo lines
// of the log (the key left-adjusted in 30 columns).
// The entry keeps a value below 1e-99 in the three-digit exponent form
// (0.1-120), which the group reads back, instead of writing it as 0.
const rt::Format entry_with_unit("(2X,A,1X,'=',1X,E25.15)", rt::Format::TinyValues::gfortran);
const rt::Format echo_with_unit("(2X,A,1X,'=',1X,E25.15,1X,'au',1X,'=',F17.8,1X,A)", rt::Format::WideValues::readable);
const rt::Format echo_plain("(2X,A,1X,'=',1X,A)");
// How check_input shows a value it refuses.
const rt::Format integer_entry("(2X,A,' = ',I0)");
const rt::Format real_entry("(2X,A,' = ',ES14.6,' hartree = ',F0.4,' cm-1')");
const rt::Format any_real_entry("(2X,A,' = ',ES14.6)");
const rt::Format tiny_entry("(2X,A,' = ',ES14.6E3,' hartree')");
const rt::Format least_width("(ES10.2E3)");

// The largest scale of the frequencies (freqscale).
constexpr double largest_freqscale = 2.0;

// The longest rule line of the log.
constexpr int max_nchar = 10000;

// Energies given without a unit are taken in hartree. A value beyond what
// the key ever holds in hartree is most likely meant in another unit (an
// adiabatic energy above 1 hartree, 27 eV, in eV; a width above 10000 cm-1
// or a grid step above 1000 cm-1, the margin of the spectrum's grid, in cm-1
// or eV): the run says so, with the value in that unit and how to give the
// unit, before it goes on. A value beyond double precision is refused by
// check_input instead.
struct PlainLimit {
  std::string_view key;
  double largest;        // hartree
  std::string_view what;  // what the key is, in the warning
  bool in_ev;            // the value is shown in eV (else in cm-1)
};
constexpr PlainLimit plain_limits[] = {
    {"ead", 1.0, "adiabatic energy", true},
    {"fwhm", 10000.0 / hartree_to_wavenumber, "broadening width", false},
    {"degauss", 10000.0 / fwhm_per_sigma / hartree_to_wavenumber, "broadening width", false},
    {"dw", 1000.0 / hartree_to_wavenumber, "grid step", false},
};
const rt::Format plain_shown("(F0.2)");
// A value as the refusals and notes show it, with two decimals.
std::string shown_text(double v) { return rt::decimal_text(v, 2); }

// An adiabatic energy without a unit above this many hartree (2721 eV) is
// one no transition of a vibronic spectrum has: beyond the core excitations
// of the light atoms (the K edge of neon lies at 32 hartree), while an
// energy written in cm-1 (5000 to 100000 for electronic transitions) or as
// a wavelength in nm lies above it. Such a value is refused, not warned of.
constexpr double largest_plain_ead = 100.0;
// Below this energy (eV, 4033 cm-1) a number read in cm-1 is no electronic
// transition either; a wavelength in nm (200 to 1000) read so gives less.
constexpr double least_electronic_ev = 0.5;

// The warning on an energy given without a unit that is implausible in
// hartree: its value in eV (ead) or cm-1 (the widths and the step), and the
// unit that is most likely meant: eV for ead, cm-1 for a width or step of 1
// or more, eV for a smaller one.
void warn_of_plain_value(const PlainLimit& limit, const std::string& value, double hartree) {
  const double shown = hartree * (limit.in_ev ? hartree_to_ev : hartree_to_wavenumber);
  const std::string text(rt::trim(rt::adjustl(rt::format_to_string(plain_shown, shown))));
  const std::string key(limit.key);
  const std::string meant = limit.in_ev || std::fabs(hartree) < 1.0 ? "eV" : "cm-1";
  rt::write_line(rt::stdout_unit, "  WARNING : " + key + " = " + value + " has no unit, so it is taken in hartree: " +
                                      text + (limit.in_ev ? " eV" : " cm-1") + ", beyond any usual " +
                                      std::string(limit.what) + ".");
  rt::write_line(rt::stdout_unit, "  If " + value + " " + meant + " is meant, write " + key + " = " + value + " " +
                                      meant + " (energy units: eV, cm-1, au).");
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string trimmed(std::string_view s) { return std::string(rt::trim(rt::adjustl(s))); }

// The message of an unusable input line, with the entry or line at fault and
// what is wrong with it; then exit 1. No log has been written yet.
[[noreturn]] void input_error(const std::vector<std::string>& lines) {
  rt::write_line(rt::stdout_unit, "  Error for input parameter:");
  rt::write_line(rt::stdout_unit, "");
  for (const std::string& l : lines) rt::write_line(rt::stdout_unit, rt::shown(rt::trim(l)));
  rt::error_exit(rt::exit_data_error);
}

// The refusal of such an ead: what it would be in hartree and eV, and the
// unit it is surely in, cm-1, with the energy it then is.
[[noreturn]] void refuse_plain_ead(const std::string& value, double hartree) {
  const double as_cm_ev = hartree / hartree_to_wavenumber * hartree_to_ev;
  std::vector<std::string> lines{
      "  ead = " + value,
      "  ead = " + value + " has no unit, so it would be taken in hartree: " + shown_text(hartree * hartree_to_ev) +
          " eV, an energy no transition has."};
  if (as_cm_ev >= least_electronic_ev)
    lines.push_back("  " + value + " is surely in cm-1 (" + shown_text(as_cm_ev) + " eV): write ead = " + value + " cm-1.");
  else
    lines.push_back("  In cm-1 " + value + " would be " + shown_text(as_cm_ev) +
                    " eV, below any electronic transition (a wavelength in nm?): give the adiabatic energy in eV or "
                    "cm-1, for example ead = 3.1 eV.");
  lines.push_back("  Energy units: " + std::string(units_taken(Quantity::energy)) + ".");
  input_error(lines);
}

bool is_text_key(std::string_view key) {
  const std::string k = rt::to_lower(key);
  return k == "dsfile" || k == "flog";
}

// The value as the group reads it when no unit was given: a word (a value
// that starts with a letter, or any unquoted value of a file-name key) goes
// in apostrophes, padded to the key length inside them; anything else, a
// number, a logical such as .true. or an already quoted text, as written.
std::string group_value(std::string_view key, const std::string& value) {
  const bool quoted = !value.empty() && (value[0] == '\'' || value[0] == '"');
  if (is_ascii_letter(value[0]) || (is_text_key(key) && !quoted)) {
    std::string inner;
    for (char c : rt::fit(value, std::max(block_line_len, value.size()))) {
      inner += c;
      if (c == '\'') inner += c;
    }
    return "'" + inner + "'";
  }
  return rt::fit(value, std::max(block_line_len, value.size()));
}

// The key of the table that a block line names (its name before any
// subscript, in any case); none when the table has no such key.
const rt::Namelist::Key* find_key(const rt::Namelist& group, std::string_view key) {
  const std::string name = rt::to_lower(trimmed(key.substr(0, key.find('('))));
  for (const rt::Namelist::Key& k : group.keys())
    if (k.name == name) return &k;
  return nullptr;
}

// The names of every key, in lines of at most 100 characters.
std::vector<std::string> key_names(const rt::Namelist& group) {
  std::vector<std::string> lines{"  The keys are:"};
  for (const rt::Namelist::Key& k : group.keys()) {
    if (lines.back().size() + k.name.size() + 2 > echo_rule_len) lines.emplace_back(" ");
    lines.back() += " " + k.name;
  }
  return lines;
}

const char* kind_of(const rt::Namelist::Key& k) {
  switch (k.type) {
    case rt::InputItem::Type::int32:
    case rt::InputItem::Type::int64: return "an integer";
    case rt::InputItem::Type::logical: return "a logical";
    default: return "a number";
  }
}

// What is wrong with a line whose entry the group did not take: a subscript
// on a key that is a single value, or a value that is not of the key's kind
// or range. The group reader's own words when it is none of these.
std::string what_is_wrong(const rt::Namelist& group, const rt::Namelist::Key& k, std::string_view key,
                          std::string_view value) {
  const std::string name(trimmed(key));
  if (name.find('(') != std::string::npos && k.type != rt::InputItem::Type::text)
    return "  the key " + k.name + " is a single value: it takes no subscript such as " + name.substr(name.find('('));
  const std::string v(value);
  switch (k.type) {
    case rt::InputItem::Type::int32:
      return "  the value " + v + " of the key " + k.name + " is not an integer from -2147483648 to 2147483647";
    case rt::InputItem::Type::int64:
      return "  the value " + v + " of the key " + k.name +
             " is not an integer from -9223372036854775808 to 9223372036854775807";
    case rt::InputItem::Type::logical:
      return "  the value " + v + " of the key " + k.name + " is not a logical: write .true. or .false.";
    case rt::InputItem::Type::real64: return "  the value " + v + " of the key " + k.name + " is not a number";
    default: {
      // "namelist &input in internal text: key ...": the part after the place.
      const std::string& m = group.message();
      const std::size_t at = m.find(": ");
      return "  " + (at == std::string::npos ? m : m.substr(at + 2));
    }
  }
}

// A number, logical or integer is one word: a comma, semicolon or slash in
// it ends the value there (the group and the free-form read take "2,74" as
// 2), so such a value is refused rather than cut, with a unit or without.
// One at its end, after the whole value, cuts nothing.
void require_one_value(const std::string& record, const rt::Namelist::Key& k, const std::string& value) {
  const std::size_t at = value.find_first_of(",;/");
  if (at == std::string::npos || at + 1 == value.size()) return;
  const bool real = k.type == rt::InputItem::Type::real64;
  input_error({record, "  the value " + value + " of the key " + k.name + " is not " + kind_of(k) + ": the \"" +
                           value[at] + "\" in it would end the value, which would be read as " + value.substr(0, at) +
                           (real ? " (a decimal point is written \".\")" : "")});
}

// The value without the separator that may end it.
std::string_view without_end_separator(std::string_view value) {
  if (!value.empty() && std::string_view(",;/").find(value.back()) != std::string_view::npos) value.remove_suffix(1);
  return value;
}

// A unit must measure the key's quantity: au (a.u.) any key that has one,
// eV and cm-1 an energy, debye and db a dipole. A time (fs, ps) or a
// temperature (K) is the quantity of no key, and a plain number takes no
// unit at all.
void require_unit_of_key(const std::string& record, const std::string& key, const std::string& value,
                         const std::string& unit) {
  const Quantity wanted = key_quantity(key);
  if (wanted == Quantity::none)
    input_error({record, "  the key " + key + " is a plain number (no energy or dipole): it takes no unit, and " + unit +
                             " is given"});
  const std::string given = "  " + key + " = " + value + " " + unit + ": ";
  const std::string taken = key + " is " + name_of(wanted) + ": give it in " + units_taken(wanted);
  const UnitFactor* u = find_unit(unit);
  if (u == nullptr) input_error({record, given + "the unit " + unit + " of the key " + key + " is unknown; " + taken});
  if (u->quantity != Quantity::any && u->quantity != wanted)
    input_error({record, given + unit + " measures " + name_of(u->quantity) + ", and " + taken});
}

// An input file without a line that starts the block: every key would keep
// its default, and the run would stop on the first key that has none. What
// stands in place of the start line is named: the whole block on one line
// (as a Fortran namelist may stand), or the start mark in other letters.
[[noreturn]] void no_block(const std::string& fname, std::string_view start_mark) {
  std::vector<std::string> lines{"  the input file " + rt::quoted(fname) + " holds no line " + std::string(start_mark) +
                                 ", which begins the block of keys, so no key is read."};
  const int fid = rt::get_free_fid();
  rt::open_read(fid, fname);
  std::string record;
  while (rt::read_record_in_columns(fid, record)) {
    const std::string stripped(rt::trim(del_comment1(rt::fit(record, input_line_len))));
    if (rt::to_lower(stripped.substr(0, start_mark.size())) != start_mark) continue;
    lines.push_back("  Line " + std::to_string(rt::line_position(fid)) + " reads: \"" + stripped + "\"");
    break;
  }
  rt::close(fid);
  lines.push_back("  The block stands on lines of its own: a line " + std::string(start_mark) +
                  " (in small letters), one key = value [unit] per line, and a line / at its end, as in");
  for (const char* l : {"    &spec_sums", "      dsfile = kvx.cart.dat", "      ead    = 3.25 eV", "    /"})
    lines.emplace_back(l);
  input_error(lines);
}

}  // namespace

void init(InputFile& keys, VibData& vib, FcData& fc, int& iunit) {
  iunit = result_unit;
  keys.ilog = log_unit;
  keys.nerr = 0;
  keys.flog = rt::fit("log", file_name_len);

  keys.pmode = -1;
  keys.nchar = 136;
  keys.blocksize = 10000;
  keys.testpoints = 1000;
  keys.degauss = 0.0;
  keys.fwhm = 50.0;
  keys.dw = 10.0;
  keys.gamma = 100.0;
  keys.dipole_abs = 1.0;
  keys.dipole_emi = 1.0;
  keys.seps = 0.0;
  keys.freqscale = 1.0;
  keys.debug = true;
  keys.freqsame = false;
  keys.dsame = false;
  keys.issvscale = false;
  keys.print_time = false;
  keys.wic_eps = 0.01;
  keys.if_cal_ic = true;
  keys.spectra0 = false;

  vib.prefix(1) = "emi";
  vib.prefix(2) = "abs";
  vib.prefix(3) = "ic ";
  vib.prefix(4) = "isc";

  // The widths and the grid step are given in cm-1, the dipoles in debye.
  keys.degauss /= hartree_to_wavenumber;
  keys.fwhm /= hartree_to_wavenumber;
  keys.dw /= hartree_to_wavenumber;
  keys.gamma /= hartree_to_wavenumber;
  keys.dipole_abs /= debye_per_au;
  keys.dipole_emi /= debye_per_au;

  for (int t = 1; t <= 3; ++t) fc.npoints(t) = 0;
}

rt::Namelist key_table(InputFile& keys) {
  rt::Namelist nl("input");
  nl.add("testpoints", keys.testpoints);
  nl.add("blocksize", keys.blocksize);
  nl.add("maxvib", keys.maxvib);
  nl.add("dsfile", keys.dsfile, file_name_len);
  nl.add("ead", keys.ead);
  nl.add("dipole_emi", keys.dipole_emi);
  nl.add("dipole_abs", keys.dipole_abs);
  nl.add("fc_eps_ic", keys.fc_eps_ic);
  nl.add("fc_eps_emi", keys.fc_eps_emi);
  nl.add("fc_eps_abs", keys.fc_eps_abs);
  nl.add("eps", keys.eps);
  nl.add("freqscale", keys.freqscale);
  nl.add("fwhm", keys.fwhm);
  nl.add("dw", keys.dw);
  nl.add("seps", keys.seps);
  nl.add("freqeps", keys.freqeps);
  nl.add("gamma", keys.gamma);
  nl.add("debug", keys.debug);
  nl.add("isorder", keys.isorder);
  nl.add("freqsame", keys.freqsame);
  nl.add("dsame", keys.dsame);
  nl.add("issvscale", keys.issvscale);
  nl.add("flog", keys.flog, file_name_len);
  nl.add("test", keys.test);
  nl.add("nchar", keys.nchar);
  nl.add("print_time", keys.print_time);
  nl.add("wic_eps", keys.wic_eps);
  nl.add("degauss", keys.degauss);
  nl.add("pmode", keys.pmode);
  nl.add("if_cal_ic", keys.if_cal_ic);
  nl.add("if_cal_isc", keys.if_cal_isc);
  nl.add("reduce_eps", keys.reduce_eps);
  nl.add("promode", keys.promode);
  nl.add("spectra0", keys.spectra0);
  return nl;
}

std::string del_comment1(std::string_view line) {
  std::string s = rt::adjustl(line);
  const std::size_t at = s.find_first_of("#!");
  if (at != std::string::npos) std::fill(s.begin() + static_cast<std::ptrdiff_t>(at), s.end(), ' ');
  return s;
}

std::vector<std::string> extract_input(const std::string& fname, std::string_view start_mark,
                                       std::string_view end_mark, bool* started) {
  std::vector<std::string> block;
  const int fid = rt::get_free_fid();
  rt::open_read(fid, fname);
  std::string record_read;
  bool inside = false;
  // Each line as it shows: a tab (typed between a key and its value, or
  // left after it by an editor) stands for the blanks up to its tab stop.
  while (rt::read_record_in_columns(fid, record_read)) {
    const std::string stripped = del_comment1(rt::fit(record_read, input_line_len));
    if (rt::is_blank(stripped)) continue;
    if (!inside) {
      inside = rt::same_text(stripped, start_mark);
      continue;
    }
    if (rt::same_text(stripped, end_mark)) break;
    std::string record(1, ' ');
    record.append(rt::trim(stripped));
    block.push_back(std::move(record));
  }
  rt::close(fid);
  if (started != nullptr) *started = inside;
  return block;
}

bool get_vars(std::string_view line, std::string& key, std::string& value, std::string& unit) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = trimmed(line.substr(0, eq));
  const std::string rest = trimmed(line.substr(eq + 1));
  const std::size_t blank = rest.find(' ');
  value = rest.substr(0, blank);
  unit = blank == std::string::npos ? std::string() : trimmed(std::string_view(rest).substr(blank));
  return true;
}

Quantity key_quantity(std::string_view key) {
  const std::string name = rt::to_lower(key);
  for (const KeyQuantity& k : key_quantities)
    if (name == k.key) return k.quantity;
  return Quantity::none;
}

bool get_au(double& value, std::string_view unit) {
  const UnitFactor* u = find_unit(unit);
  if (u == nullptr) return false;
  if (u->factor != 1.0) value /= u->factor;
  return true;
}

bool get_au_inverse(double& value, std::string_view unit) {
  const UnitFactor* u = find_unit(unit);
  if (u == nullptr) return false;
  if (u->factor != 1.0) value *= u->factor;
  return true;
}

std::vector<std::string> read_input(const std::vector<std::string>& block, InputFile& keys) {

  std::vector<std::string> echo = block;
  echo.push_back(std::string(echo_rule_len, '-'));
  echo.push_back("  Unit conversion");
  echo.push_back("");
  echo.push_back("  au2fs   = 0.024188843265");
  echo.push_back("  au2ps   = 0.024188843265 x 10^(-3)");
  echo.push_back("  au2eV   = 27.21139617");
  echo.push_back("  au2cm   = 219474.6307");
  echo.push_back("  au2db   = 2.541580252938");
  echo.push_back(std::string(echo_rule_len, '-'));

  rt::Namelist group = key_table(keys);
  // The text of the last line of each key of plain_limits, when it gave no
  // unit.
  std::string plain_text[std::size(plain_limits)];
  // Each dipole key whose last line gave no unit: its name, as written, its
  // value as written and in atomic units.
  struct PlainDipole {
    std::string name, key, value;
    double au;
  };
  std::vector<PlainDipole> plain_dipoles;
  for (const std::string& record : block) {
    const std::string line = rt::fit(record, std::max(block_line_len, record.size()));
    std::string key, value, unit;
    if (!get_vars(line, key, value, unit))
      input_error({record, "  the line holds no \"=\": write key = value [unit]"});
    if (key.empty()) input_error({record, "  the line names no key before \"=\""});
    if (value.empty()) input_error({record, "  the key " + key + " is given no value"});
    if (unit.find('=') != std::string::npos)
      input_error({record, "  the line holds more than one key = value: write each key = value [unit] on a line of "
                           "its own"});

    const rt::Namelist::Key* k = find_key(group, key);
    if (k == nullptr) {
      std::vector<std::string> lines{record, "  " + trimmed(key) + " is no key of the input."};
      for (const std::string& l : key_names(group)) lines.push_back(l);
      input_error(lines);
    }

    std::string entry;
    if (k->type != rt::InputItem::Type::text) require_one_value(record, *k, value);
    // The last line of a key decides its value, and so whether it is noted.
    std::erase_if(plain_dipoles, [&](const PlainDipole& d) { return d.name == k->name; });
    if (!unit.empty()) {
      if (k->type == rt::InputItem::Type::text)
        input_error({record, "  the key " + k->name + " is a file name, a single word, and " + unit + " follows it"});
      if (k->type != rt::InputItem::Type::real64)
        input_error({record, "  the key " + k->name + " is " + kind_of(*k) + ": it takes no unit, and " + unit +
                                 " is given"});
      double x = 0.0;
      if (!rt::read_real_word(without_end_separator(value), x))
        input_error({record, "  the value " + value + " of the key " + key + " is not a number, so it cannot carry the unit " + unit});
      require_unit_of_key(record, k->name, value, unit);
      get_au(x, unit);
      double y = x;
      get_au_inverse(y, unit);
      entry = rt::format_to_string(entry_with_unit, key, x);
      echo.push_back(rt::format_to_string(echo_with_unit, rt::fit(key, echo_key_len), x, y, unit));
    } else if (key_quantity(k->name) == Quantity::dipole) {
      // A dipole without a unit is in atomic units, which the echo says, in
      // debye too (2.1 au is 5.34 debye: the rate goes with its square).
      double x = 0.0;
      if (!rt::read_real_word(without_end_separator(value), x))
        input_error({record, "  the value " + value + " of the key " + key + " is not a number"});
      echo.push_back(rt::format_to_string(echo_with_unit, rt::fit(key + " (no unit)", echo_key_len), x,
                                          x * debye_per_au, "debye"));
      entry = "  " + key + " = " + group_value(key, value);
      plain_dipoles.push_back({k->name, key, value, x});
    } else {
      echo.push_back(rt::format_to_string(echo_plain, rt::fit(key, echo_key_len), value));
      entry = "  " + key + " = " + group_value(key, value);
    }

    const std::string one_key = " &input\n" + entry + "\n /\n";
    if (group.read_text_status(one_key) != rt::iostat_ok)
      input_error({" &input", entry, " /", what_is_wrong(group, *k, key, value)});
    for (std::size_t p = 0; p < std::size(plain_limits); ++p)
      if (k->name == plain_limits[p].key) plain_text[p] = unit.empty() ? value : std::string();
  }
  echo.push_back(std::string(echo_rule_len, '-'));
  const double plain_value[] = {keys.ead, keys.fwhm, keys.degauss, keys.dw};
  static_assert(std::size(plain_value) == std::size(plain_limits));
  static_assert(plain_limits[0].key == "ead");
  if (!plain_text[0].empty() && std::isfinite(keys.ead) && keys.ead > largest_plain_ead)
    refuse_plain_ead(plain_text[0], keys.ead);
  for (std::size_t p = 0; p < std::size(plain_limits); ++p)
    if (!plain_text[p].empty() && std::isfinite(plain_value[p]) && plain_value[p] > plain_limits[p].largest)
      warn_of_plain_value(plain_limits[p], plain_text[p], plain_value[p]);
  for (const PlainDipole& d : plain_dipoles)
    rt::write_line(rt::stdout_unit, "  NOTE : " + d.key + " = " + d.value +
                                        " has no unit, so it is taken in atomic units: " + d.value + " au = " +
                                        shown_text(d.au * debye_per_au) + " debye. If debye is meant, write " +
                                        d.key + " = " + d.value + " debye.");
  return echo;
}

std::vector<std::string> readinput(const std::string& fname, InputFile& keys, std::string_view start_mark,
                                   std::string_view end_mark) {
  bool started = false;
  std::vector<std::string> block = extract_input(fname, start_mark, end_mark, &started);
  if (!started) no_block(fname, start_mark);
  return read_input(block, keys);
}

void check_input(const InputFile& keys) {
  const auto integer_error = [](std::string_view key, std::int64_t v, std::string_view rule) {
    input_error({rt::format_to_string(integer_entry, key, v), "  " + std::string(key) + " " + std::string(rule)});
  };
  const auto real_error = [](std::string_view key, double v, std::string_view rule) {
    input_error({rt::format_to_string(real_entry, key, v, v * hartree_to_wavenumber),
                 "  " + std::string(key) + " " + std::string(rule)});
  };

  if (keys.blocksize < 1) integer_error("blocksize", keys.blocksize, "must be at least 1");
  if (keys.maxvib < 0 || keys.maxvib > max_maxvib)
    integer_error("maxvib", keys.maxvib, "must lie between 0 and 170: 171! is beyond the range of double precision");
  if (keys.testpoints < 1) integer_error("testpoints", keys.testpoints, "must be at least 1");
  if (keys.nchar < 1) integer_error("nchar", keys.nchar, "must be at least 1");
  if (!(keys.dw > 0.0)) real_error("dw", keys.dw, "must be above 0");
  if (!(keys.degauss >= 0.0)) real_error("degauss", keys.degauss, "must not be negative");
  if (keys.degauss == 0.0 && !(keys.fwhm > 0.0))
    real_error("fwhm", keys.fwhm, "must be above 0 when degauss is 0: it gives the width of the broadening");
  if (keys.nchar > max_nchar)
    integer_error("nchar", keys.nchar, "must be at most 10000: it is the length of the rule lines of the log");

  // Every number a step uses must be finite.
  const struct {
    const char* name;
    double value;
  } used[] = {{"ead", keys.ead},         {"dipole_emi", keys.dipole_emi}, {"dipole_abs", keys.dipole_abs},
              {"fc_eps_ic", keys.fc_eps_ic}, {"fc_eps_emi", keys.fc_eps_emi}, {"fc_eps_abs", keys.fc_eps_abs},
              {"freqscale", keys.freqscale}, {"fwhm", keys.fwhm},     {"dw", keys.dw},
              {"seps", keys.seps},       {"freqeps", keys.freqeps},   {"degauss", keys.degauss}};
  for (const auto& key : used)
    if (!std::isfinite(key.value))
      input_error({rt::format_to_string(any_real_entry, key.name, key.value),
                   "  " + std::string(key.name) + " must be a finite number"});

  // The factor that scales both states' frequencies: the usual methods
  // need 0.8 to 1.1, and no computed frequency is half or double the true
  // one. Zero or a negative factor leaves no vibration; a huge one puts
  // every line out of reach of the thresholds, whose stops would blame
  // other keys.
  if (!(keys.freqscale > 0.0 && keys.freqscale <= largest_freqscale))
    input_error({"  freqscale = " + rt::exact_text(keys.freqscale),
                 "  freqscale must lie above 0 and at most 2: it scales the computed frequencies of both states "
                 "(0.8 to 1.1 for the usual methods; 1, the default, leaves them as computed)"});

  // The Gaussian of the broadening is formed from its variance, which must
  // be a normal double: a narrower width gives 0/0 at the line's centre.
  const bool by_degauss = keys.degauss > 0.0;
  const double sigma = by_degauss ? keys.degauss : keys.fwhm / fwhm_per_sigma;
  if (!(sigma * sigma >= std::numeric_limits<double>::min())) {
    const double least_sigma = std::sqrt(std::numeric_limits<double>::min());
    const double least = (by_degauss ? least_sigma : least_sigma * fwhm_per_sigma) * hartree_to_wavenumber;
    const char* key = by_degauss ? "degauss" : "fwhm";
    input_error({rt::format_to_string(tiny_entry, key, by_degauss ? keys.degauss : keys.fwhm),
                 "  " + std::string(key) +
                     " is too small for the broadening: its Gaussian cannot be formed in double precision. Give at "
                     "least" + rt::format_to_string(least_width, least) + " cm-1"});
  }

  // The 0-0 energy has no default that gives a spectrum, a rate or a
  // lifetime: without it every emission line would stand at the zero-point
  // difference alone.
  if (keys.ead == 0.0)
    real_error("ead", keys.ead,
                "is not given (or given as 0): the adiabatic energy has no default. Give it, for example ead = 3.1 eV");
  if (!(keys.ead > 0.0)) real_error("ead", keys.ead, "must be above 0: it is the adiabatic energy of the transition");

  // The result file has no default either.
  if (rt::is_blank(keys.dsfile))
    input_error({"  dsfile is not given",
                 "  dsfile names the result file to read (kvx.cart.dat of kvx, kvx.dus of kvx_cart): give dsfile = "
                 "<file>"});
}

void write_n_char(int unit, std::string_view ch, int n) {
  std::string record;
  if (n > 0) {
    record.reserve(ch.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) record.append(ch);
  }
  rt::write_line(unit, record);
}

}  // namespace corvane
