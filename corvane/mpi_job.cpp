#include "corvane/mpi_job.hpp"

#include <mpi.h>

#include <algorithm>
#include <cstdio>

#include "rt/temporaries.hpp"

namespace corvane {

MpiJob::MpiJob(int& argc, char**& argv) {
  {
    // The library's own threads start with the termination signals held and
    // keep them so: a signal reaches the rank's main thread, whose handler
    // removes the rank's temporaries (rt::run_main).
    const rt::TerminationSignalsHeld held;
    MPI_Init(&argc, &argv);
  }
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
}

int MpiJob::finish(int status, bool all_ranks_stop) {
  if (!all_ranks_stop) {
    std::fflush(stdout);
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, status);
  }
  MPI_Finalize();
  return status;
}

namespace mpi {

namespace {

template <class T>
void bcast_chunks(T* data, std::int64_t count, MPI_Datatype type) {
  for (std::int64_t done = 0; done < count;) {
    const std::int64_t n = std::min(max_chunk, count - done);
    MPI_Bcast(data + done, static_cast<int>(n), type, 0, MPI_COMM_WORLD);
    done += n;
  }
}

// Every piece of a message goes under the message's tag; MPI keeps messages
// of one source and tag in order. An empty message is still sent, so that
// the receiver's count of messages never depends on the data.
template <class T>
void send_chunks(const T* data, std::int64_t count, MPI_Datatype type, int tag) {
  std::int64_t done = 0;
  do {
    const std::int64_t n = std::min(max_chunk, count - done);
    MPI_Send(data + done, static_cast<int>(n), type, 0, tag, MPI_COMM_WORLD);
    done += n;
  } while (done < count);
}

template <class T>
void recv_chunks(T* data, std::int64_t count, MPI_Datatype type, int source, int tag) {
  std::int64_t done = 0;
  do {
    const std::int64_t n = std::min(max_chunk, count - done);
    MPI_Recv(data + done, static_cast<int>(n), type, source, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    done += n;
  } while (done < count);
}

}  // namespace

void barrier() { MPI_Barrier(MPI_COMM_WORLD); }

void bcast(int* data, std::int64_t count) { bcast_chunks(data, count, MPI_INT32_T); }
void bcast(std::int64_t* data, std::int64_t count) { bcast_chunks(data, count, MPI_INT64_T); }
void bcast(double* data, std::int64_t count) { bcast_chunks(data, count, MPI_DOUBLE); }
void bcast(bool& flag) {
  int value = flag ? 1 : 0;
  MPI_Bcast(&value, 1, MPI_INT32_T, 0, MPI_COMM_WORLD);
  flag = value != 0;
}

void send(const int* data, std::int64_t count, int tag) { send_chunks(data, count, MPI_INT32_T, tag); }
void send(const double* data, std::int64_t count, int tag) { send_chunks(data, count, MPI_DOUBLE, tag); }
void recv(int* data, std::int64_t count, int source, int tag) { recv_chunks(data, count, MPI_INT32_T, source, tag); }
void recv(double* data, std::int64_t count, int source, int tag) {
  recv_chunks(data, count, MPI_DOUBLE, source, tag);
}

}  // namespace mpi

}  // namespace corvane
