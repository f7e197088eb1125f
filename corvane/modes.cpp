#include "corvane/modes.hpp"

#include <cmath>

#include "corvane/constants.hpp"
#include "file/line_search.hpp"
#include "rt/format.hpp"
#include "rt/list_input.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

// The result file is searched in lines of this length.
constexpr std::size_t search_line_len = 80;
// Lines between "BEGIN_OUTPUT_1" and the row of the first vibration: the "="
// rule, the column header, the "-" rule and the six rows of the translations
// and rotations.
constexpr int rows_before_vibrations = 9;
// Length of the words of a row that are read and passed over.
constexpr std::size_t row_word_len = 16;

const rt::Format zero_frequency_line("(2X,'ERROR : The frequency of mode ',I6,1X,'is',F9.2,1X,'cm-1')");

[[noreturn]] void missing_line(int unit, std::string_view what) {
  rt::runtime_error("end of file on unit " + std::to_string(unit) + " (file '" + rt::unit_path(unit) +
                    "'): no line " + std::string(what));
}

}  // namespace

void read_atom(int iunit, const std::string& dsfile, int& natom) {
  const std::string name(rt::trim(dsfile));
  if (name.empty()) rt::runtime_error("no result file is named: give dsfile = <file> in the &spec_sums block");
  rt::open_read(iunit, name);
  std::string line(search_line_len, ' ');
  if (!lib::search_word(iunit, 1, 16, "BEGIN_BASIC_INFO", line)) missing_line(iunit, "BEGIN_BASIC_INFO");
  rt::ListReader(iunit).read(natom);
  rt::close(iunit);
}

void allocate_before_dush(Run& run) {
  const int nmode = run.vib.nmode;
  VibData& v = run.vib;
  run.factorial.allocate(rt::Bounds{0, run.keys.maxvib});
  v.freq.allocate(nmode, 2);
  v.g.allocate(nmode, 2);
  v.d.allocate(nmode, 2);
  v.s.allocate(nmode, 2);
  v.lam.allocate(nmode, 2);
  v.avd.allocate(nmode);
  v.frho.allocate(nmode);
  v.feps.allocate(nmode);
  v.iscal.allocate(nmode);
  v.idx_g.allocate(nmode);
  v.idx_e.allocate(nmode);
}

void read_dush(int iunit, InputFile& keys, VibData& vib, CalVibData& cal) {
  const int nmode = vib.nmode;
  rt::open_read(iunit, std::string(rt::trim(keys.dsfile)));
  std::string line(search_line_len, ' ');
  if (!lib::search_word(iunit, 3, 16, "BEGIN_OUTPUT_1", line)) missing_line(iunit, "BEGIN_OUTPUT_1");
  for (int i = 0; i < rows_before_vibrations; ++i)
    if (!rt::read_line(iunit, line, search_line_len))
      rt::runtime_error("end of file on unit " + std::to_string(iunit) + " (file '" + rt::unit_path(iunit) +
                        "') in the lines before the mode table");

  rt::ListReader rows(iunit);
  std::string n_word, m_word, sym1, sym2;
  for (int i = 1; i <= nmode; ++i)
    rows.read(rt::chars(n_word, row_word_len), rt::chars(m_word, row_word_len), rt::chars(sym1, row_word_len),
              vib.freq(i, 1), vib.d(i, 1), vib.g(i, 1), vib.s(i, 1), vib.lam(i, 1), rt::chars(sym2, row_word_len),
              vib.freq(i, 2), vib.d(i, 2), vib.g(i, 2), vib.s(i, 2), vib.lam(i, 2), vib.idx_g(i), vib.idx_e(i));
  rt::close(iunit);

  // Only the frequencies and displacements of the file are used; the rest is
  // formed again from them.
  for (int i = 1; i <= nmode; ++i)
    for (int k = 1; k <= 2; ++k) vib.freq(i, k) = std::fabs(vib.freq(i, k)) / hartree_to_wavenumber * keys.freqscale;
  for (int i = 1; i <= nmode; ++i) {
    if (keys.freqsame) {
      const double mean = (vib.freq(i, 1) + vib.freq(i, 2)) / 2.0;
      vib.freq(i, 1) = mean;
      vib.freq(i, 2) = mean;
    }
    if (keys.dsame) {
      const double mean = (vib.d(i, 1) + vib.d(i, 2)) / 2.0;
      vib.d(i, 1) = mean;
      vib.d(i, 2) = mean;
    }
    for (int k = 1; k <= 2; ++k) {
      vib.g(i, k) = vib.d(i, k) * std::sqrt(vib.freq(i, k));
      vib.s(i, k) = vib.g(i, k) * vib.g(i, k) / 2.0;
      vib.lam(i, k) = vib.freq(i, k) * vib.s(i, k);
    }
  }

  for (int k = 1; k <= 2; ++k) {
    vib.st(k) = 0.0;
    vib.lamt(k) = 0.0;
    vib.zeroe(k) = 0.0;
  }
  for (int i = 1; i <= nmode; ++i) {
    vib.frho(i) = vib.freq(i, 2) >= vib.freq(i, 1) ? vib.freq(i, 1) / vib.freq(i, 2) : vib.freq(i, 2) / vib.freq(i, 1);
    vib.feps(i) = (1.0 - vib.frho(i)) / (1.0 + vib.frho(i));
    vib.avd(i) = (vib.d(i, 1) + vib.d(i, 2)) / 2.0;
    for (int k = 1; k <= 2; ++k) {
      vib.st(k) += vib.s(i, k);
      vib.lamt(k) += vib.lam(i, k);
      vib.zeroe(k) += vib.freq(i, k) / 2.0;
    }
  }
  vib.zeroeg = vib.zeroe(2) - vib.zeroe(1);
  vib.e00 = vib.zeroeg + keys.ead;

  // The selection.
  cal.cal_nmode = 0;
  for (int i = 1; i <= nmode; ++i) vib.iscal(i) = false;
  for (int i = 1; i <= nmode; ++i) {
    if (i == keys.promode) {
      cal.freqp = vib.freq(i, 2);
      if (keys.if_cal_ic) continue;
    }
    const bool candidate = vib.s(i, 1) >= keys.seps || vib.s(i, 2) >= keys.seps || vib.feps(i) >= keys.freqeps;
    if (!candidate) continue;
    if (!(vib.freq(i, 1) > 0.0)) {
      ++keys.nerr;
      rt::write(keys.ilog, zero_frequency_line, i, vib.freq(i, 1) * hartree_to_wavenumber);
    } else if (!(vib.freq(i, 2) > 0.0)) {
      ++keys.nerr;
      rt::write(keys.ilog, zero_frequency_line, i, vib.freq(i, 2) * hartree_to_wavenumber);
    } else {
      ++cal.cal_nmode;
      vib.iscal(i) = true;
    }
  }
}

void allocate_before_cal_dush(Run& run) {
  const int n = run.cal.cal_nmode;
  const rt::Bounds levels{0, run.keys.maxvib};
  CalVibData& c = run.cal;
  FcData& f = run.fc;
  c.sorder.allocate(n);
  c.cal_freq.allocate(n, 2);
  c.cal_g.allocate(n, 2);
  c.cal_d.allocate(n, 2);
  c.cal_s.allocate(n, 2);
  c.cal_lam.allocate(n, 2);
  c.cal_avd.allocate(n);
  c.cal_frho.allocate(n);
  c.cal_feps.allocate(n);
  c.cal_idx_g.allocate(n);
  c.cal_idx_e.allocate(n);
  f.nj.allocate(n, 3);
  f.uj.allocate(n, 3);
  f.vj.allocate(levels, n, 3);
  f.fc.allocate(levels, n, 3);
  f.fc2.allocate(levels, n, 3);
  f.fc2r.allocate(levels, n, 3);
  f.fc2m.allocate(n, 3);
  f.cal_fc2.allocate(levels, n, 3);
  f.cal_fc2r.allocate(levels, n, 3);
  f.cal_ene.allocate(levels, n, 3);
  f.jpoints.allocate(rt::Bounds{0, n}, 3);
}

void get_cal_dush(const InputFile& keys, const VibData& vib, CalVibData& cal) {
  for (int s = 1; s <= 2; ++s) {
    cal.cal_st(s) = 0.0;
    cal.cal_lamt(s) = 0.0;
    cal.cal_zeroe(s) = 0.0;
  }
  int k = 0;
  for (int i = 1; i <= vib.nmode; ++i) {
    if (!vib.iscal(i)) continue;
    ++k;
    cal.sorder(k) = i;
    for (int s = 1; s <= 2; ++s) {
      cal.cal_freq(k, s) = vib.freq(i, s);
      cal.cal_d(k, s) = vib.d(i, s);
      cal.cal_g(k, s) = vib.g(i, s);
      cal.cal_s(k, s) = vib.s(i, s);
      cal.cal_lam(k, s) = vib.lam(i, s);
    }
    cal.cal_idx_g(k) = vib.idx_g(i);
    cal.cal_idx_e(k) = vib.idx_e(i);
    cal.cal_frho(k) = vib.frho(i);
    cal.cal_feps(k) = vib.feps(i);
    for (int s = 1; s <= 2; ++s) {
      cal.cal_st(s) += cal.cal_s(k, s);
      cal.cal_lamt(s) += cal.cal_lam(k, s);
    }
    cal.cal_avd(k) = vib.avd(i);
    for (int s = 1; s <= 2; ++s) cal.cal_zeroe(s) += cal.cal_freq(k, s) / 2.0;
  }
  cal.cal_zeroeg = cal.cal_zeroe(2) - cal.cal_zeroe(1);
  cal.cal_e00 = (cal.cal_zeroe(2) - cal.cal_zeroe(1)) + keys.ead;
}

}  // namespace corvane
