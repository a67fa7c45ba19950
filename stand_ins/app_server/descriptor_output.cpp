#include "stand_ins/app_server/descriptor_output.hpp"

#include "foundation/files/write_all.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace stand_in {

void ignoreSignal(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
}

DescriptorOutput::DescriptorOutput(int standardOutput, int standardError, const AppendOnlyFile& log,
                                   InputGate& input)
    : standardOutput_(standardOutput), standardError_(standardError), log_(log), input_(input) {}

void DescriptorOutput::writeStandardOutput(std::string_view bytes) {
  const std::lock_guard lock(outputMutex_);
  if (state_ != State::open) {
    if (!droppedOutputNoted_) note("output dropped: standard output is no longer open");
    droppedOutputNoted_ = true;
    return;
  }
  if (auto written = foundation::writeAll(standardOutput_, bytes); !written) {
    const int error = written.error();
    state_ = State::failed;
    note(std::string("writing standard output failed: ") + std::strerror(error));
  }
}

void DescriptorOutput::writeStandardError(std::string_view bytes) {
  if (auto written = foundation::writeAll(standardError_, bytes); !written) {
    const int error = written.error();
    note(std::string("writing standard error failed: ") + std::strerror(error));
  }
}

void DescriptorOutput::closeStandardOutput() {
  const std::lock_guard lock(outputMutex_);
  if (state_ == State::closed) return;
  state_ = State::closed;
  // The null device takes the descriptor's place, so its number is never reused for another file that
  // a stray write could then reach; dup2 closes the pipe in the same step.
  const int nullDevice = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nullDevice >= 0 && ::dup2(nullDevice, standardOutput_) >= 0) {
    ::close(nullDevice);
  } else {
    if (nullDevice >= 0) ::close(nullDevice);
    ::close(standardOutput_);
  }
  note("closed standard output");
}

void DescriptorOutput::ignoreTerminationSignal() {
  ignoreSignal(SIGTERM);
  note("ignoring SIGTERM");
}

void DescriptorOutput::stopReadingInput() {
  input_.stop();
  note("stopped reading standard input");
}

void DescriptorOutput::note(std::string_view text) {
  std::string line(text);
  line += '\n';
  log_.append(line);
}

}  // namespace stand_in
