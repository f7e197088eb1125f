#include "synthetic_pair.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "math/lapack.hpp"

namespace bench {

namespace {

// Bond lengths (angstrom) and the conversions the analysis program uses.
constexpr double cc_bond = 1.40;
constexpr double ch_bond = 1.08;
constexpr double bohr_to_angstrom = 0.529177249;
constexpr double amu_to_electron_mass = 1822.88853;
constexpr double hartree_to_wavenumber = 219474.6307;

// Force constants: stretches in hartree/bohr^2, bends in hartree/rad^2,
// out-of-plane deviations in hartree/bohr^2.
constexpr double k_cc_stretch = 0.45;
constexpr double k_ch_stretch = 0.34;
constexpr double k_bend = 0.12;
constexpr double k_improper = 0.045;
constexpr double k_torsion = 0.012;

// State 2: expansion about the centre and force-constant scaling.
constexpr double expansion = 1.002;
constexpr double force_scale = 0.95;
constexpr double force_scatter = 0.03;

// ---------------------------------------------------------------------------
// The flake. Honeycomb sites: sublattice A at i a1 + j a2, sublattice B one
// bond length above it, with a1 = (sqrt(3) d, 0) and a2 = (sqrt(3) d / 2, 3 d / 2).

struct Site {
  int i, j, s;  // s = 0: A, 1: B
  auto operator<=>(const Site&) const = default;
};

std::array<double, 2> position(const Site& p) {
  const double r3 = std::sqrt(3.0);
  return {cc_bond * (r3 * p.i + 0.5 * r3 * p.j), cc_bond * (1.5 * p.j + (p.s == 1 ? 1.0 : 0.0))};
}

std::array<Site, 3> lattice_neighbours(const Site& p) {
  if (p.s == 0) return {Site{p.i, p.j, 1}, Site{p.i, p.j - 1, 1}, Site{p.i + 1, p.j - 1, 1}};
  return {Site{p.i, p.j, 0}, Site{p.i, p.j + 1, 0}, Site{p.i - 1, p.j + 1, 0}};
}

struct Flake {
  std::vector<Site> carbons;  // in the order they were added
  std::map<Site, int> index;  // site -> position in carbons
  int free_valences = 0;

  int degree(const Site& p) const {
    int d = 0;
    for (const Site& q : lattice_neighbours(p)) d += index.count(q) ? 1 : 0;
    return d;
  }
  int atoms() const { return static_cast<int>(carbons.size()) + free_valences; }
  void add(const Site& p) {
    const int d = degree(p);
    free_valences += 3 - 2 * d;
    index.emplace(p, static_cast<int>(carbons.size()));
    carbons.push_back(p);
  }
  // Empty sites next to the flake with at least min_degree carbon neighbours,
  // nearest the centre first.
  std::vector<Site> rim(int min_degree) const {
    std::vector<Site> out;
    for (const Site& c : carbons)
      for (const Site& q : lattice_neighbours(c))
        if (!index.count(q) && degree(q) >= min_degree && std::find(out.begin(), out.end(), q) == out.end())
          out.push_back(q);
    const double r3 = std::sqrt(3.0);
    const std::array<double, 2> centre{0.5 * r3 * cc_bond, 0.5 * cc_bond};
    auto key = [&](const Site& q) {
      const auto p = position(q);
      const double dx = p[0] - centre[0], dy = p[1] - centre[1];
      return std::make_tuple(std::round(1e6 * (dx * dx + dy * dy)), std::atan2(dy, dx), q);
    };
    std::sort(out.begin(), out.end(), [&](const Site& a, const Site& b) { return key(a) < key(b); });
    return out;
  }
};

// Grows the flake from one hexagon outwards. Bays (empty sites with two or
// three carbon neighbours) are filled at once, so that no two hydrogens point
// at the same site; each other step adds the rim site nearest the centre.
// Atom counts move in steps of two, so every even count is reached.
Flake grow_flake(int natom) {
  Flake f;
  f.add(Site{0, 0, 0});
  for (;;) {
    for (std::vector<Site> bays = f.rim(2); !bays.empty(); bays = f.rim(2)) f.add(bays.front());
    if (f.atoms() == natom) return f;
    if (f.atoms() > natom) throw std::logic_error("flake growth passed the atom count");
    f.add(f.rim(1).front());
  }
}

// ---------------------------------------------------------------------------
// Numbers as the files print them.

double printed(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return std::strtod(buf, nullptr);
}

struct Geometry {
  std::vector<int> nat;
  std::vector<std::array<double, 3>> x;  // angstrom
  std::vector<std::vector<int>> bonded;
};

Geometry flake_geometry(int natom) {
  const Flake f = grow_flake(natom);
  Geometry g;
  const int nc = static_cast<int>(f.carbons.size());
  for (const Site& c : f.carbons) {
    const auto p = position(c);
    g.nat.push_back(6);
    g.x.push_back({p[0], p[1], 0.0});
  }
  g.bonded.assign(static_cast<std::size_t>(nc), {});
  for (int a = 0; a < nc; ++a)
    for (const Site& q : lattice_neighbours(f.carbons[static_cast<std::size_t>(a)])) {
      const auto it = f.index.find(q);
      if (it != f.index.end()) {
        g.bonded[static_cast<std::size_t>(a)].push_back(it->second);
        continue;
      }
      // A hydrogen on the free valence, pointing at the empty site.
      const auto pc = position(f.carbons[static_cast<std::size_t>(a)]);
      const auto pq = position(q);
      const double t = ch_bond / cc_bond;
      g.nat.push_back(1);
      g.x.push_back({pc[0] + t * (pq[0] - pc[0]), pc[1] + t * (pq[1] - pc[1]), 0.0});
      const int h = static_cast<int>(g.nat.size()) - 1;
      g.bonded.push_back({a});
      g.bonded[static_cast<std::size_t>(a)].push_back(h);
    }
  // Centre the flake.
  std::array<double, 3> c{};
  for (const auto& p : g.x)
    for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] += p[static_cast<std::size_t>(k)];
  for (auto& p : g.x)
    for (int k = 0; k < 3; ++k) p[static_cast<std::size_t>(k)] -= c[static_cast<std::size_t>(k)] / natom;
  return g;
}

// ---------------------------------------------------------------------------
// The valence force field. Each internal coordinate contributes k b b^T to
// the Hessian, b its Wilson B row (at most four atoms).

using Vec3 = std::array<double, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 scaled(const Vec3& a, double s) { return {s * a[0], s * a[1], s * a[2]}; }

struct Term {
  double k = 0.0;
  std::vector<std::pair<int, Vec3>> b;  // (atom, its three B-row entries)
};

Term stretch(const std::vector<Vec3>& r, int a, int b, double k) {
  const Vec3 d = sub(r[static_cast<std::size_t>(b)], r[static_cast<std::size_t>(a)]);
  const Vec3 u = scaled(d, 1.0 / std::sqrt(dot(d, d)));
  return {k, {{a, scaled(u, -1.0)}, {b, u}}};
}

// The angle a-b-c at b.
Term bend(const std::vector<Vec3>& r, int a, int b, int c, double k) {
  const Vec3 d1 = sub(r[static_cast<std::size_t>(a)], r[static_cast<std::size_t>(b)]);
  const Vec3 d2 = sub(r[static_cast<std::size_t>(c)], r[static_cast<std::size_t>(b)]);
  const double r1 = std::sqrt(dot(d1, d1)), r2 = std::sqrt(dot(d2, d2));
  const Vec3 e1 = scaled(d1, 1.0 / r1), e2 = scaled(d2, 1.0 / r2);
  const double cs = dot(e1, e2), sn = std::sqrt(1.0 - cs * cs);
  const Vec3 sa = scaled(sub(scaled(e1, cs), e2), 1.0 / (r1 * sn));
  const Vec3 sc = scaled(sub(scaled(e2, cs), e1), 1.0 / (r2 * sn));
  const Vec3 sb = {-(sa[0] + sc[0]), -(sa[1] + sc[1]), -(sa[2] + sc[2])};
  return {k, {{a, sa}, {b, sb}, {c, sc}}};
}

// The height of atom l above the plane of atoms p, q, s (the flake lies in
// the xy plane): z(l) minus the plane's z at l, with the barycentric weights
// of l in the triangle p, q, s. Translations and rotations leave it unchanged.
Term out_of_plane(const std::vector<Vec3>& r, int l, int p, int q, int s, double k) {
  const Vec3 &rp = r[static_cast<std::size_t>(p)], &rq = r[static_cast<std::size_t>(q)],
             &rs = r[static_cast<std::size_t>(s)], &rl = r[static_cast<std::size_t>(l)];
  const double det = (rq[0] - rp[0]) * (rs[1] - rp[1]) - (rs[0] - rp[0]) * (rq[1] - rp[1]);
  const double wq = ((rl[0] - rp[0]) * (rs[1] - rp[1]) - (rs[0] - rp[0]) * (rl[1] - rp[1])) / det;
  const double ws = ((rq[0] - rp[0]) * (rl[1] - rp[1]) - (rl[0] - rp[0]) * (rq[1] - rp[1])) / det;
  const double wp = 1.0 - wq - ws;
  return {k, {{l, {0, 0, 1}}, {p, {0, 0, -wp}}, {q, {0, 0, -wq}}, {s, {0, 0, -ws}}}};
}

std::vector<Term> force_field(const Geometry& g, const std::vector<Vec3>& r) {
  std::vector<Term> terms;
  const int n = static_cast<int>(g.nat.size());
  for (int a = 0; a < n; ++a)
    for (const int b : g.bonded[static_cast<std::size_t>(a)])
      if (a < b) terms.push_back(stretch(r, a, b, g.nat[static_cast<std::size_t>(b)] == 1 ? k_ch_stretch : k_cc_stretch));
  for (int b = 0; b < n; ++b) {
    const auto& nb = g.bonded[static_cast<std::size_t>(b)];
    for (std::size_t i = 0; i < nb.size(); ++i)
      for (std::size_t j = i + 1; j < nb.size(); ++j) terms.push_back(bend(r, nb[i], b, nb[j], k_bend));
    if (nb.size() == 3) terms.push_back(out_of_plane(r, b, nb[0], nb[1], nb[2], k_improper));
  }
  // Torsions i-j-k-l about each bond j-k: the height of l above i, j, k.
  for (int j = 0; j < n; ++j)
    for (const int k : g.bonded[static_cast<std::size_t>(j)]) {
      if (k < j) continue;
      for (const int i : g.bonded[static_cast<std::size_t>(j)])
        for (const int l : g.bonded[static_cast<std::size_t>(k)])
          if (i != k && l != j) terms.push_back(out_of_plane(r, l, i, j, k, k_torsion));
    }
  return terms;
}

// A reproducible scatter in [-1, 1) from a key (splitmix64).
double scatter(std::uint64_t n) {
  std::uint64_t z = n * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E5ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z = z ^ (z >> 31);
  return 2.0 * static_cast<double>(z >> 11) * 0x1.0p-53 - 1.0;
}

// A key that terms related by a symmetry of the flake share: the kind of
// term (its force constant and atom count) and the distance of its atoms'
// centre from the flake's centre, to 1e-3 angstrom. Scattering the force
// constants by it keeps state 2's Hessian as symmetric as its geometry, so
// that a run with the point-group step goes through.
std::uint64_t symmetric_key(const Geometry& g, const Term& t) {
  Vec3 c{};
  for (const auto& [a, b] : t.b)
    for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] += g.x[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)];
  const double distance = std::sqrt(dot(c, c)) / static_cast<double>(t.b.size());
  const auto rounded = static_cast<std::uint64_t>(std::llround(1000.0 * distance));
  const auto kind = static_cast<std::uint64_t>(std::llround(1e6 * t.k)) * 8 + t.b.size();
  return rounded * 1000003ULL + kind;
}

Molecule build_state(const Geometry& g, double scale, bool excited) {
  const int n = static_cast<int>(g.nat.size());
  Molecule m;
  m.nat = g.nat;
  std::vector<Vec3> r(static_cast<std::size_t>(n));
  for (int a = 0; a < n; ++a)
    for (int k = 0; k < 3; ++k) {
      const double v = printed("%.6f", scale * g.x[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)]);
      m.x.push_back(v);
      r[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)] = v / bohr_to_angstrom;
    }
  std::vector<Term> terms = force_field(g, r);
  if (excited)
    for (Term& t : terms) t.k *= force_scale * (1.0 + force_scatter * scatter(symmetric_key(g, t)));

  const std::size_t n3 = 3 * static_cast<std::size_t>(n);
  m.fc.assign(n3 * n3, 0.0);
  for (const Term& t : terms)
    for (const auto& [a, ba] : t.b)
      for (const auto& [b, bb] : t.b)
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) {
            const std::size_t i = 3 * static_cast<std::size_t>(a) + static_cast<std::size_t>(p);
            const std::size_t j = 3 * static_cast<std::size_t>(b) + static_cast<std::size_t>(q);
            m.fc[i + j * n3] += t.k * ba[static_cast<std::size_t>(p)] * bb[static_cast<std::size_t>(q)];
          }
  // The checkpoint holds the lower triangle in nine digits.
  for (std::size_t j = 0; j < n3; ++j)
    for (std::size_t i = j; i < n3; ++i) m.fc[i + j * n3] = m.fc[j + i * n3] = printed("%.8E", m.fc[i + j * n3]);
  return m;
}

// Frequencies (cm-1, ascending, imaginary ones negative) of the printed
// Hessian with the printed masses, by LAPACK.
std::vector<double> frequencies(const Molecule& m) {
  const int n3 = 3 * m.natom();
  const std::size_t n = static_cast<std::size_t>(n3);
  std::vector<double> a(m.fc), w(n);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i)
      a[i + j * n] /= std::sqrt(isotope_mass(m.nat[i / 3]) * amu_to_electron_mass) *
                      std::sqrt(isotope_mass(m.nat[j / 3]) * amu_to_electron_mass);
  int info = 0;
  double query = 0.0;
  lapack::dsyev('N', 'L', n3, a.data(), n3, w.data(), &query, -1, info);
  std::vector<double> work(static_cast<std::size_t>(query));
  lapack::dsyev('N', 'L', n3, a.data(), n3, w.data(), work.data(), static_cast<int>(work.size()), info);
  if (info != 0) throw std::runtime_error("dsyev failed");
  for (double& v : w) v = std::copysign(std::sqrt(std::fabs(v)), v) * hartree_to_wavenumber;
  return w;
}

class Writer {
public:
  explicit Writer(const std::string& path) : out_(path, std::ios::binary) {
    if (!out_) throw std::runtime_error("cannot write " + path);
  }
  template <class... A>
  void line(const char* format, A... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    out_ << buf << '\n';
  }
  void text(const std::string& s) { out_ << s << '\n'; }

private:
  std::ofstream out_;
};

void orientation_table(Writer& w, const Molecule& m, const char* title) {
  const std::string rule(69, '-');
  w.line("%*s%s:", 25, "", title);
  w.line(" %s", rule.c_str());
  w.text(" Center     Atomic      Atomic             Coordinates (Angstroms)");
  w.text(" Number     Number       Type             X           Y           Z");
  w.line(" %s", rule.c_str());
  for (int a = 0; a < m.natom(); ++a)
    w.line(" %6d %10d %11d    %12.6f%12.6f%12.6f", a + 1, m.nat[static_cast<std::size_t>(a)], 0,
           m.x[3 * static_cast<std::size_t>(a)], m.x[3 * static_cast<std::size_t>(a) + 1],
           m.x[3 * static_cast<std::size_t>(a) + 2]);
  w.line(" %s", rule.c_str());
}

void array_header(Writer& w, const char* name, char type, int count) { w.line("%-43s%c   N=%12d", name, type, count); }

void real_values(Writer& w, const std::vector<double>& v) {
  std::string row;
  for (std::size_t i = 0; i < v.size(); ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%16.8E", v[i]);
    row += buf;
    if (i % 5 == 4 || i + 1 == v.size()) {
      w.text(row);
      row.clear();
    }
  }
}

}  // namespace

double isotope_mass(int nat) { return nat == 1 ? 1.0078250 : 12.0; }

StatePair synthetic_pair(int natom) {
  if (natom < 4 || natom % 2 != 0) throw std::invalid_argument("a flake needs an even atom count of at least 4");
  const Geometry g = flake_geometry(natom);
  return {build_state(g, 1.0, false), build_state(g, expansion, true)};
}

void write_gaussian_log(const std::string& path, const Molecule& m) {
  Writer w(path);
  const int n = m.natom();
  const std::string stars(42, '*');
  w.text(" Entering Gaussian System, Link 0=g16");
  w.text(" Initial command:");
  w.text(" /opt/g16/l1.exe \"/tmp/Gau-1.inp\" -scrdir=\"/tmp/\"");
  w.line(" %s", stars.c_str());
  w.text(" Gaussian 16:  ES64L-G16RevA.03 25-Dec-2016");
  w.text("                 1-Jan-2025 ");
  w.line(" %s", stars.c_str());
  w.text(" ---------------------------------------------");
  w.text(" #p b3lyp/6-31g(d) freq geom=allcheck");
  w.text(" ---------------------------------------------");
  w.line(" NAtoms=%7d NQM=%11d NQMF=       0 NMMI=      0 NMMIF=      0", n, n);
  w.text("                NMic=       0 NMicF=      0.");
  w.text("                    Isotopes and Nuclear Properties:");
  for (int first = 0; first < n; first += 10) {
    const int last = std::min(first + 10, n);
    std::string atoms = "  Atom     ", iat = " IAtWgt=  ", wgt = " AtmWgt=  ";
    for (int a = first; a < last; ++a) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%12d", a + 1);
      atoms += buf;
      std::snprintf(buf, sizeof buf, "%12d", m.nat[static_cast<std::size_t>(a)] == 1 ? 1 : 12);
      iat += buf;
      std::snprintf(buf, sizeof buf, "%12.7f", isotope_mass(m.nat[static_cast<std::size_t>(a)]));
      wgt += buf;
    }
    w.text("");
    w.text(atoms);
    w.text(iat);
    w.text(wgt);
  }
  orientation_table(w, m, "Input orientation");
  orientation_table(w, m, "Standard orientation");
  w.text(" SCF Done:  E(RB3LYP) =  -100.000000000     A.U. after    1 cycles");
  w.text(" Harmonic frequencies (cm**-1), IR intensities (KM/Mole), Raman scattering");
  w.text(" activities (A**4/AMU), depolarization ratios for plane and unpolarized");
  w.text(" incident light, reduced masses (AMU), force constants (mDyne/A),");
  w.text(" and normal coordinates:");
  const std::vector<double> f = frequencies(m);
  for (std::size_t i = 6; i < f.size(); i += 3) {
    std::string numbers = "       ", labels = "       ", values = " Frequencies --";
    for (std::size_t k = i; k < std::min(i + 3, f.size()); ++k) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%16zu       ", k - 5);
      numbers += buf;
      labels += "               A       ";
      std::snprintf(buf, sizeof buf, "%12.4f           ", f[k]);
      values += buf;
    }
    w.text(numbers);
    w.text(labels);
    w.text(values);
  }
  w.text(" Normal termination of Gaussian 16 at Wed Jan  1 00:00:00 2025.");
}

void write_checkpoint(const std::string& path, const Molecule& m) {
  Writer w(path);
  const int n = m.natom();
  w.text("Title Card Required");
  w.line("%-10s%-60s%-20s", "Freq", "RB3LYP", "6-31G(d)");
  w.line("%-43s%c     %12d", "Number of atoms", 'I', n);
  w.line("%-43s%c     %12d", "Charge", 'I', 0);
  w.line("%-43s%c     %12d", "Multiplicity", 'I', 1);
  array_header(w, "Atomic numbers", 'I', n);
  std::string row;
  for (int a = 0; a < n; ++a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%12d", m.nat[static_cast<std::size_t>(a)]);
    row += buf;
    if (a % 6 == 5 || a + 1 == n) {
      w.text(row);
      row.clear();
    }
  }
  std::vector<double> bohr(m.x);
  for (double& v : bohr) v /= bohr_to_angstrom;
  array_header(w, "Current cartesian coordinates", 'R', 3 * n);
  real_values(w, bohr);
  std::vector<double> masses;
  for (const int z : m.nat) masses.push_back(isotope_mass(z));
  array_header(w, "Real atomic weights", 'R', n);
  real_values(w, masses);
  const std::size_t n3 = 3 * static_cast<std::size_t>(n);
  std::vector<double> triangle;
  triangle.reserve(n3 * (n3 + 1) / 2);
  for (std::size_t i = 0; i < n3; ++i)
    for (std::size_t j = 0; j <= i; ++j) triangle.push_back(m.fc[i + j * n3]);
  array_header(w, "Cartesian Force Constants", 'R', static_cast<int>(triangle.size()));
  real_values(w, triangle);
}

std::string write_pair(const std::string& dir, int natom) {
  const StatePair pair = synthetic_pair(natom);
  const std::string stem = "flake" + std::to_string(natom);
  write_gaussian_log(dir + "/" + stem + "_s0.log", pair.state1);
  write_checkpoint(dir + "/" + stem + "_s0.fchk", pair.state1);
  write_gaussian_log(dir + "/" + stem + "_s1.log", pair.state2);
  write_checkpoint(dir + "/" + stem + "_s1.fchk", pair.state2);
  Writer inp(dir + "/kvx.inp");
  inp.line("! A synthetic C/H flake of %d atoms in two states.", natom);
  inp.text("&kvx");
  inp.line("  ffreq = '%s_s0.log', '%s_s1.log'", stem.c_str(), stem.c_str());
  inp.text("/");
  return stem;
}

}  // namespace bench
