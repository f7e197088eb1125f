// Ending a program. Every way a program of the suite can end early is an
// exception of type rt::Termination, thrown by one of the functions below and
// caught by rt::run_main, which flushes standard output, closes every open
// unit and returns the exit status. Routines never call std::exit themselves,
// so tests can call them and look at the exception instead of a dead process.
#pragma once

#include <string>
#include <string_view>

namespace rt {

enum class TerminationKind {
  plain_stop,     // STOP with no text: nothing is printed
  stop_with_text, // STOP 'text': "STOP text" on standard error
  error_exit,     // an error stop whose message has been printed already
  runtime_error,  // a fault the run-time checks catch, or unusable data: message on standard error
};

// Exit statuses shared by every program.
inline constexpr int exit_ok = 0;
inline constexpr int exit_data_error = 1;
inline constexpr int exit_runtime_error = 2;

class Termination {
public:
  Termination(TerminationKind kind, int status, std::string text)
      : kind_(kind), status_(status), text_(std::move(text)) {}
  TerminationKind kind() const { return kind_; }
  int status() const { return status_; }
  const std::string& text() const { return text_; }
  // What run_main prints on standard error for this termination (may be empty).
  std::string message() const;

private:
  TerminationKind kind_;
  int status_;
  std::string text_;
};

// A stop by design after the program did what it was asked (exit 0 unless the
// caller says otherwise).
[[noreturn]] void stop(int status = exit_ok);
// "STOP text" on standard error. A stop caused by unusable data passes
// exit_data_error.
[[noreturn]] void stop(std::string_view text, int status);
// Ends the program with a status after the caller printed its own message.
[[noreturn]] void error_exit(int status = exit_data_error);
// A run-time error (exit 2): "Error: " + message on standard error.
[[noreturn]] void runtime_error(std::string_view message);
// Unusable data (exit 1) said as a run-time error is: "Error: " + message on
// standard error. For a file that was read but holds nothing the run can use.
[[noreturn]] void data_error(std::string_view message);

}  // namespace rt
