// Runs one quantum-chemistry reader the way a program of the suite calls it,
// so that the tests see its exit status and everything it prints. After the
// reader returns, the probe prints "info = N" and the values read.
//   qm_probe natom FILE
//   qm_probe nat FILE NATOM
//   qm_probe coord FILE NATOM
//   qm_probe natom_oniom_qm FILE NQMMM
//   qm_probe oniom_index FILE NQM NQMMM
//   qm_probe fc FILE NATOM
//   qm_probe checkpoint FILE NATOM
//   qm_probe nacme FILE NATOM [ruvolt]
//   qm_probe energy2 FILE
//   qm_probe tdipd FILE NATOM
#include <cstdio>
#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "rt/array.hpp"
#include "rt/main.hpp"
#include "rt/stop.hpp"

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>& args) {
    if (args.size() < 2) rt::runtime_error("usage: qm_probe READER FILE ...");
    const std::string& reader = args[0];
    const std::string& file = args[1];
    int info = 99;
    if (reader == "natom") {
      int natom = -1;
      lib::qm_file_natom(file, natom, info);
      std::printf("info = %d\nnatom = %d\n", info, natom);
    } else if (reader == "nat" && args.size() == 3) {
      const int natom = std::stoi(args[2]);
      rt::Array<int, 1> nat("nat", natom > 0 ? natom : 1);
      lib::qm_file_nat(file, natom, nat, info);
      std::printf("info = %d\nnat =", info);
      for (int k = 1; k <= natom; ++k) std::printf(" %d", nat(k));
      std::printf("\n");
    } else if (reader == "coord" && args.size() == 3) {
      const int natom = std::stoi(args[2]);
      rt::Array<double, 2> x("x", 3, natom > 0 ? natom : 1);
      lib::qm_file_coord(file, natom, x, info);
      std::printf("info = %d\n", info);
    } else if (reader == "natom_oniom_qm" && args.size() == 3) {
      int nqm = -1;
      int nqmmm = std::stoi(args[2]);
      lib::qm_file_natom_oniom_qm(file, nqm, nqmmm, info);
      std::printf("info = %d\nnqm = %d\nnqmmm = %d\n", info, nqm, nqmmm);
    } else if (reader == "oniom_index" && args.size() == 4) {
      const int nqm = std::stoi(args[2]);
      rt::Array<int, 1> idx("idx", nqm);
      lib::qm_file_oniom_index(file, nqm, std::stoi(args[3]), idx, info);
      std::printf("info = %d\nidx =", info);
      for (int k = 1; k <= nqm; ++k) std::printf(" %d", idx(k));
      std::printf("\n");
    } else if (reader == "fc" && args.size() == 3) {
      const int natom = std::stoi(args[2]);
      const int n3 = natom > 0 ? 3 * natom : 1;
      rt::Array<double, 2> fc("fc", n3, n3);
      lib::qm_file_fc(file, natom, fc, info);
      std::printf("info = %d\nfc(1,1) = %.17g\n", info, fc(1, 1));
    } else if (reader == "usable-fc" && args.size() == 3) {
      // The force constants as a program takes them: read, then checked.
      const int natom = std::stoi(args[2]);
      rt::Array<double, 2> fc("fc", 3 * natom, 3 * natom);
      lib::qm_file_fc(file, natom, fc, info);
      lib::require_usable_force_constants(file, natom, fc);
      std::printf("info = %d\n", info);
    } else if (reader == "checkpoint" && args.size() == 3) {
      const int natom = std::stoi(args[2]);
      rt::Array<int, 1> nat("nat", natom > 0 ? natom : 1);
      rt::Array<double, 2> x("x", 3, natom > 0 ? natom : 1);
      lib::qm_file_checkpoint_geometry(file, natom, nat, x, info);
      std::printf("info = %d\n", info);
    } else if (reader == "nacme" && (args.size() == 3 || (args.size() == 4 && args[3] == "ruvolt"))) {
      const int natom = std::stoi(args[2]);
      rt::Array<double, 2> nacme("nacme", 3, natom > 0 ? natom : 1);
      rt::Array<double, 2> tranele("tranele", 3, natom > 0 ? natom : 1);
      double e_vert = 0.0;
      lib::qm_file_nacme(file, natom, nacme, tranele, e_vert, info,
                         args.size() == 4 ? lib::NacmeVariant::ruvolt : lib::NacmeVariant::kvx);
      std::printf("info = %d\ne_vert = %.17g\n", info, e_vert);
    } else if (reader == "energy2") {
      rt::Array<double, 1> energy("energy", 2);
      rt::Array<double, 1> dipole("dipole", 3);
      lib::qm_file_energy2(file, energy, dipole, info);
      std::printf("info = %d\nenergy = %.17g %.17g\n", info, energy(1), energy(2));
    } else if (reader == "tdipd" && args.size() == 3) {
      const int natom = std::stoi(args[2]);
      rt::Array<double, 1> dip0("dip0", 3);
      rt::Array<double, 3> tdipd("tdipd", 3, 3, natom > 0 ? natom : 1);
      lib::qm_file_tdipd(file, natom, dip0, tdipd, info);
      std::printf("info = %d\n", info);
    } else {
      rt::runtime_error("qm_probe: unknown reader or arguments: " + reader);
    }
  });
}
