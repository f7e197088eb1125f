/*
 * Ends a run by exception: each free function throws a Termination with a kind, an exit status and
 * perhaps a text, from which message() later builds the line to print.
 */
#include "rt/stop.hpp"

namespace rt {

std::string Termination::message() const {
  switch (kind_) {
    case TerminationKind::plain_stop:
    case TerminationKind::error_exit:
      return {};
    case TerminationKind::stop_with_text:
      return "STOP " + text_;
    case TerminationKind::runtime_error:
      return "Error: " + text_;
  }
  // Reached only if kind_ holds no listed enumerator.
  return {};
}

void stop(int status) { throw Termination(TerminationKind::plain_stop, status, {}); }

void stop(std::string_view text, int status) {
  throw Termination(TerminationKind::stop_with_text, status, std::string(text));
}

void error_exit(int status) { throw Termination(TerminationKind::error_exit, status, {}); }

void runtime_error(std::string_view message) {
  throw Termination(TerminationKind::runtime_error, exit_runtime_error, std::string(message));
}

void data_error(std::string_view message) {
  // Shares its kind with runtime_error(), so message() adds the same prefix.
  throw Termination(TerminationKind::runtime_error, exit_data_error, std::string(message));
}

}  // namespace rt
