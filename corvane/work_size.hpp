// The size of a run's work, known before its enumeration starts: the number
// of product states of each transition type and the bytes of every result
// file the run writes, worked out exactly from the widths of the files'
// records. Rank 0 writes both into the log and onto standard output, and a
// run whose files would not fit the free space of the output folder stops
// there, before it writes any result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/run_data.hpp"

namespace corvane {

// A size in bytes; `exceeds` when the true size is beyond the 64-bit range
// (bytes then holds the largest 64-bit integer).
struct ByteCount {
  std::int64_t bytes = 0;
  bool exceeds = false;
};

struct ResultFile {
  std::string name;
  ByteCount size;
};

struct WorkSize {
  std::int64_t npoints[2] = {0, 0};  // product states of emission and absorption
  std::vector<ResultFile> files;     // in the order the run writes them
  ByteCount total;
};

// The bytes of the two files of one transition type: the stick file of npt
// product states (largest_n the most modes any of them excites,
// largest_quantum its highest quantum number, largest_mode the highest
// result-file mode number among the nmd selected modes), and the
// product-state file.
ByteCount stick_file_bytes(std::int64_t npt, int largest_n, int largest_quantum, int largest_mode);
ByteCount product_file_bytes(std::int64_t npt, int nmd, int largest_mode);
// The bytes of the broadened-spectrum file of the two grids.
ByteCount spectrum_file_bytes(int emission_points, int absorption_points);

// The work of the run whose Franck-Condon tables are built (rank 0).
WorkSize work_size(const Run& run);

// Writes the product-state counts and the file sizes into the log and onto
// standard output, with the free space of the output folder (free_bytes;
// none when the file system cannot tell it, and then nothing is refused).
// When the files need more than that the run stops (exit 1) with a message
// that gives the counts, the size, the free space and the keys that make the
// work smaller; a test run writes no result and goes on. Rank 0.
void check_work_size(const Run& run, const WorkSize& work, std::optional<std::uintmax_t> free_bytes);

// The bytes that an unprivileged process can still write into the working
// directory, where the run writes its files (statvfs); none when the file
// system cannot tell.
std::optional<std::uintmax_t> free_space_of_output_folder();

}  // namespace corvane
