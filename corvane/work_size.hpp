// The size of a run's work, known before its enumeration starts: the number
// of product states of each transition type, the bytes of every result file
// the run writes, worked out exactly from the widths of the files' records,
// and the memory its ranks on rank 0's node will hold (each rank's program
// and libraries, spectrum grids, broadening kernel, Franck-Condon tables,
// product-state blocks and the text of their rows). Rank 0 writes them into
// the log and onto standard output, and a run whose files would not fit the
// free space of the output folder, or whose memory exceeds the memory
// available, stops there, before it writes any result or allocates that
// memory.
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

// A share of the run's memory: what it holds and its bytes.
struct MemoryPart {
  std::string name;
  ByteCount size;
};

struct WorkSize {
  std::int64_t npoints[2] = {0, 0};  // product states of emission and absorption
  std::vector<ResultFile> files;     // in the order the run writes them
  ByteCount total;
  int node_ranks = 1;                // the ranks whose memory is counted
  std::vector<MemoryPart> memory;    // program, grids, kernel, tables, blocks
  ByteCount memory_total;
};

// What the memory of the ranks on rank 0's node depends on besides the run's
// keys and tables: how many ranks run there, the memory each holds besides
// the data of the parts counted (the program, its libraries and the MPI
// library), and whether the ranks that format the rows write them into the
// files themselves, a megabyte at a time (the job on one node, on a file
// system that lets them, rt::share_file), or send the text of whole pieces
// of a block to rank 0.
struct NodeMemory {
  int ranks = 1;
  std::int64_t rank_base = 0;
  bool rows_in_place = true;
};

// The margin that the free space must leave beside the result files, for
// other writers of the same disk while the run goes on: 2 % of their bytes,
// at least 100 MB (10^8 bytes).
std::int64_t free_space_margin(const ByteCount& need);

// The bytes of the two files of one transition type: the stick file of npt
// product states (largest_n the most modes any of them excites,
// largest_quantum its highest quantum number, largest_mode the highest
// result-file mode number among the nmd selected modes), and the
// product-state file.
ByteCount stick_file_bytes(std::int64_t npt, int largest_n, int largest_quantum, int largest_mode);
ByteCount product_file_bytes(std::int64_t npt, int nmd, int largest_mode);
// The bytes of the broadened-spectrum file of the two grids.
ByteCount spectrum_file_bytes(int emission_points, int absorption_points);

// The work of the run whose Franck-Condon tables are built and whose block
// length is set (rank 0), with the memory of its ranks on rank 0's node.
WorkSize work_size(const Run& run, const NodeMemory& node = {});

// Writes the product-state counts, the file sizes and the memory into the
// log and onto standard output, with the free space of the output folder
// (free_bytes) and the memory available (memory_bytes); either is none when
// the system cannot tell it, and then nothing is refused on its account.
// When the files with the margin (free_space_margin) need more than the
// free space, or the memory is more than the memory available, the run
// stops (exit 1) with a message that gives the sizes and the keys that make
// the work smaller. A test run takes the same checks, so that a dry run
// refuses what the run would refuse before its work. Rank 0.
// A run whose result files come to more than large_write_bytes is told so
// in plain words, with the figure, after the checks (standard output and
// the log): writing them takes the run most of its time.
void check_work_size(const Run& run, const WorkSize& work, std::optional<std::uintmax_t> free_bytes,
                     std::optional<std::uintmax_t> memory_bytes = std::nullopt);

// The result files of a run beyond which it says how much it will write.
inline constexpr std::int64_t large_write_bytes = 2'000'000'000;

// The bytes of a size for a message: "3.520E+15 bytes", or more than the
// 64-bit range.
std::string size_text(const ByteCount& b);

// The bytes that an unprivileged process can still write into the working
// directory, where the run writes its files (statvfs); none when the file
// system cannot tell.
std::optional<std::uintmax_t> free_space_of_output_folder();

// The memory the system can still give processes without swapping
// (MemAvailable of /proc/meminfo); none when it cannot tell.
std::optional<std::uintmax_t> available_memory();

// The most memory this process has held so far (VmHWM of
// /proc/self/status, the peak its measured use reports); none when the
// system cannot tell.
std::optional<std::uintmax_t> peak_resident_memory();

// Whether the other ranks may write their rows into the result files of the
// working directory, by its file system (rt::identity_check_holds_on).
bool output_folder_shares_files();

}  // namespace corvane
