// A small program that calls one routine of the file module the way a
// program of the suite would, so that the tests see its exit status and what
// it printed.
//   file_probe num_file_lines NAME
//   file_probe num_file_recl NAME
//   file_probe read_block_data NAME N M ROWS   (an array of ROWS x ROWS, read
//                                             after the line "Final Hessian")
#include <cstdio>
#include <string>

#include "file/file.hpp"
#include "rt/array.hpp"
#include "rt/main.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>& args) {
    if (args.size() < 2) rt::runtime_error("usage: file_probe ROUTINE NAME ...");
    const std::string& routine = args[0];
    if (routine == "num_file_lines") {
      std::printf(" %d\n", file::num_file_lines(args[1]));
    } else if (routine == "num_file_recl") {
      std::printf(" %d\n", file::num_file_recl(args[1]));
    } else if (routine == "read_block_data" && args.size() == 5) {
      const int n = std::stoi(args[2]);
      const int m = std::stoi(args[3]);
      rt::Array<double, 2> a("a", std::stoi(args[4]), std::stoi(args[4]));
      const int fid = rt::get_free_fid();
      rt::open_read(fid, args[1]);
      std::string line(200, ' ');
      if (!file::search_word_free(fid, "Final Hessian", line)) rt::stop("no Hessian", rt::exit_data_error);
      file::read_block_data(fid, n, a.view(), m);
      rt::close(fid);
      std::printf(" read\n");
    } else {
      rt::runtime_error("file_probe: unknown routine " + routine);
    }
  });
}
