#include "libs/program_runtime/worker/frame_pipe.hpp"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "foundation/framing/length_prefixed_frames.hpp"
#include "libs/program_runtime/wire/computer_program_wire.hpp"

namespace program_runtime {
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
  char header[program_runtime::ComputerProgramWire::kHeaderBytes];
  switch (readExactly(descriptor, header, sizeof header)) {
    case ExactRead::complete: break;
    case ExactRead::endedAtStart: return std::nullopt;
    case ExactRead::endedInside: return std::unexpected(FrameReadFailure::truncated);
    case ExactRead::failed: return std::unexpected(FrameReadFailure::readFailed);
  }
  const auto length = program_runtime::ComputerProgramWire::decodeLength(std::string_view(header, sizeof header));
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

bool writeFrame(int descriptor, std::string_view body) {
  const auto header = foundation::encodeFrameLength(static_cast<std::uint32_t>(body.size()), program_runtime::ComputerProgramWire::kFrameFormat.byteOrder);
  // writev only reads the pieces; iovec has no const form.
  iovec pieces[] = {{const_cast<char*>(header.data()), header.size()}, {const_cast<char*>(body.data()), body.size()}};
  std::size_t first = 0;
  while (first < 2) {
    const auto written = ::writev(descriptor, pieces + first, static_cast<int>(2 - first));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto left = static_cast<std::size_t>(written);
    while (first < 2 && left >= pieces[first].iov_len) left -= pieces[first++].iov_len;
    if (first < 2) {
      pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
      pieces[first].iov_len -= left;
    }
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

}  // namespace program_runtime
