#include "workers/computer_program_worker/frame_pipe.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "workers/computer_program_wire/computer_program_wire.hpp"

namespace workers {
namespace {

enum class ExactRead { complete, endedAtStart, endedInside, failed };

ExactRead readExactly(int descriptor, char* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const auto got = ::read(descriptor, into + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ExactRead::failed;
    }
    if (got == 0) return done == 0 ? ExactRead::endedAtStart : ExactRead::endedInside;
    done += static_cast<std::size_t>(got);
  }
  return ExactRead::complete;
}

}  // namespace

std::expected<std::optional<std::string>, FrameReadFailure> readFrameBody(int descriptor) {
  char header[ComputerProgramWire::kHeaderBytes];
  switch (readExactly(descriptor, header, sizeof header)) {
    case ExactRead::complete: break;
    case ExactRead::endedAtStart: return std::nullopt;
    case ExactRead::endedInside: return std::unexpected(FrameReadFailure::truncated);
    case ExactRead::failed: return std::unexpected(FrameReadFailure::readFailed);
  }
  const auto length = ComputerProgramWire::decodeLength(std::string_view(header, sizeof header));
  if (!length) return std::unexpected(FrameReadFailure::invalidLength);
  std::string body(*length, '\0');
  switch (readExactly(descriptor, body.data(), body.size())) {
    case ExactRead::complete: return body;
    case ExactRead::endedAtStart:
    case ExactRead::endedInside: return std::unexpected(FrameReadFailure::truncated);
    case ExactRead::failed: break;
  }
  return std::unexpected(FrameReadFailure::readFailed);
}

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

InputWait waitForInput(int descriptor, std::optional<std::chrono::milliseconds> timeout) {
  pollfd input{descriptor, POLLIN, 0};
  const int milliseconds = timeout ? static_cast<int>(timeout->count()) : -1;
  const int ready = ::poll(&input, 1, milliseconds);
  if (ready < 0) return errno == EINTR ? InputWait::interrupted : InputWait::failed;
  if (ready == 0) return InputWait::timedOut;
  if ((input.revents & (POLLIN | POLLHUP)) != 0) return InputWait::readable;
  return InputWait::failed;
}

}  // namespace workers
