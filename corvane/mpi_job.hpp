// The MPI job of the sum-over-states program: start-up and end, and the few
// operations the program uses (barrier, broadcast from rank 0, blocking send
// to rank 0 and receive from a named rank, and transfers that go on while
// the rank works), all on MPI_COMM_WORLD. Counts are 64-bit; a message longer
// than a single MPI call can carry goes as several messages of the same tag,
// in order.
//
// A rank that waits does not keep its core busy: every wait here starts the
// operation without blocking, tests it for 50 microseconds and then sleeps
// between tests (20 microseconds at first, up to a quarter of a
// millisecond), with plain MPI calls that every implementation has.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace corvane {

class MpiJob {
public:
  // MPI start-up.
  MpiJob(int& argc, char**& argv);
  MpiJob(const MpiJob&) = delete;
  MpiJob& operator=(const MpiJob&) = delete;

  int rank() const { return rank_; }
  int size() const { return size_; }

  // Ends the job on this process and returns the exit status. When every
  // rank ends the same way (a complete run, or a stop all ranks take
  // together) the ranks meet and MPI is closed normally; a stop this rank takes alone aborts the
  // whole job with the status, so that no rank is left waiting.
  int finish(int status, bool all_ranks_stop);

private:
  int rank_ = 0;
  int size_ = 1;
};

namespace mpi {

// The largest element count of one MPI call here (below INT_MAX).
inline constexpr std::int64_t max_chunk = std::int64_t{1} << 30;

void barrier();

// Broadcast from rank 0 of count elements.
void bcast(int* data, std::int64_t count);
void bcast(std::int64_t* data, std::int64_t count);
void bcast(double* data, std::int64_t count);
// A logical goes as a 4-byte integer.
void bcast(bool& flag);
// A text: its length, then its characters.
void bcast(std::string& text);
// Whether every rank of the job holds ok (collective).
bool all_ranks(bool ok);
// Whether all ranks of the job run on one node (collective).
bool one_node();
// The number of ranks of the job on this rank's node, itself included
// (collective).
int ranks_on_node();

// Blocking standard-mode send to rank 0, and the matching receive from a
// named source, of count elements under one tag.
void send(const int* data, std::int64_t count, int tag);
void send(const double* data, std::int64_t count, int tag);
void recv(int* data, std::int64_t count, int source, int tag);
void recv(double* data, std::int64_t count, int source, int tag);

// Transfers that are started now and waited for together later; the data
// must stay in place until wait() returns. Reusable after wait().
class Transfers {
public:
  Transfers();
  ~Transfers();
  Transfers(const Transfers&) = delete;
  Transfers& operator=(const Transfers&) = delete;

  void send(const double* data, std::int64_t count, int dest, int tag);
  void send(const char* data, std::int64_t count, int dest, int tag);
  void recv(double* data, std::int64_t count, int source, int tag);
  void recv(char* data, std::int64_t count, int source, int tag);
  // Waits until every transfer started since the last wait is complete.
  void wait();

private:
  struct Pending;
  std::unique_ptr<Pending> pending_;
};

}  // namespace mpi

}  // namespace corvane
