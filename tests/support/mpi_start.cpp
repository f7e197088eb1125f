/*
 * Shared settings go into this process's own environment, while the session directory goes only
 * into a copied list, so starts can differ without changing the process.
 */
#include "mpi_start.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace test_support {

namespace {
// The variable that places Open MPI's session directory tree.
constexpr const char* session_tree = "OMPI_MCA_orte_tmpdir_base=";
}  // namespace

void set_mpi_environment() {
  ::setenv("OMPI_MCA_ess_singleton_isolated", "1", 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options = asan == nullptr ? std::string() : std::string(asan);
  // Appending keeps options already set: "detect_leaks=1" becomes "detect_leaks=1:detect_leaks=0",
  // where the later value wins, and a second call adds nothing.
  if (asan_options.find("detect_leaks=0") == std::string::npos)
    ::setenv("ASAN_OPTIONS", (asan_options + ":detect_leaks=0").c_str(), 1);
  ::setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
  ::setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
}

std::vector<std::string> environment_of_start(const std::string& session_base) {
  ::mkdir(session_base.c_str(), 0700);
  std::vector<std::string> environment;
  // The prefix includes the "=", so a longer variable name that begins alike is still copied.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, session_tree, std::strlen(session_tree)) != 0) environment.emplace_back(*e);
  environment.push_back(session_tree + session_base);
  return environment;
}

}  // namespace test_support
