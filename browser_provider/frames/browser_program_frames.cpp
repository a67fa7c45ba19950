#include "browser_provider/frames/browser_program_frames.hpp"

#include <limits.h>
#include <signal.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace browser_provider {
namespace {

constexpr std::string_view kUnsupportedValue = "unsupported JSON value";

// SIGPIPE held back on this thread for one write sequence: a write to a pipe whose reader has gone
// then fails with EPIPE, and the signal it raised is taken off the thread before it is let through
// again, so the process lives whatever it does with the signal.
class BrokenPipeSignalHold {
 public:
  BrokenPipeSignalHold() {
    sigemptyset(&brokenPipe_);
    sigaddset(&brokenPipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &brokenPipe_, &previous_);
  }
  ~BrokenPipeSignalHold() {
    if (raised_ && !alreadyPending_) {
      const timespec immediately{0, 0};
      while (sigtimedwait(&brokenPipe_, nullptr, &immediately) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  BrokenPipeSignalHold(const BrokenPipeSignalHold&) = delete;
  BrokenPipeSignalHold& operator=(const BrokenPipeSignalHold&) = delete;

  void noteBrokenPipe() { raised_ = true; }

 private:
  sigset_t brokenPipe_{};
  sigset_t previous_{};
  bool alreadyPending_ = false;
  bool raised_ = false;
};

// Every piece in order, in as few calls as the descriptor takes: a frame's header and text go out in
// one write, so its reader wakes once for a small frame.
std::expected<void, BrowserProgramFailure> writeAll(int descriptor, std::span<iovec> pieces) {
  BrokenPipeSignalHold hold;
  while (!pieces.empty()) {
    const auto count = static_cast<int>(std::min<std::size_t>(pieces.size(), IOV_MAX));
    ssize_t written = ::writev(descriptor, pieces.data(), count);
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (error == EPIPE) hold.noteBrokenPipe();
      return std::unexpected(BrowserProgramFailure::socketOperationFailed("write-frame", error));
    }
    // Past what went out: whole pieces dropped, the first one left begun where the write stopped.
    while (!pieces.empty() && static_cast<std::size_t>(written) >= pieces.front().iov_len) {
      written -= static_cast<ssize_t>(pieces.front().iov_len);
      pieces = pieces.subspan(1);
    }
    if (!pieces.empty()) {
      pieces.front().iov_base = static_cast<char*>(pieces.front().iov_base) + written;
      pieces.front().iov_len -= static_cast<std::size_t>(written);
    }
  }
  return {};
}

std::expected<void, BrowserProgramFailure> readExactly(int descriptor, char* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(descriptor, into + done, count - done);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
    } else if (errno != EINTR) {
      return std::unexpected(BrowserProgramFailure::socketOperationFailed("read-frame", errno));
    }
  }
  return {};
}

}  // namespace

std::expected<void, BrowserProgramFailure> writeFrame(const BrowserProgramJSONValue& value, int descriptor,
                                                      std::uint32_t limit, BrowserProgramResource resource) {
  const auto payload = encodedData(value);
  if (!payload) return std::unexpected(BrowserProgramFailure::workerProtocolViolation(std::string(kUnsupportedValue)));
  return writeFrameText(*payload, descriptor, limit, resource);
}

std::expected<void, BrowserProgramFailure> writeFrameText(std::string_view payload, int descriptor, std::uint32_t limit,
                                                          BrowserProgramResource resource) {
  const std::array parts{payload};
  return writeFrameTextParts(parts, descriptor, limit, resource);
}

std::expected<void, BrowserProgramFailure> writeFrameTextParts(std::span<const std::string_view> parts, int descriptor,
                                                               std::uint32_t limit, BrowserProgramResource resource) {
  std::size_t length = 0;
  for (const auto part : parts) length += part.size();
  if (length > limit) return std::unexpected(BrowserProgramFailure::resourceLimit(resource, limit));
  const auto header =
      foundation::encodeFrameLength(static_cast<std::uint32_t>(length), foundation::FrameByteOrder::littleEndian);
  // The usual frame (a text, or a passed result between its envelope's two halves) needs no allocation.
  std::array<iovec, 4> few{};
  std::vector<iovec> many(parts.size() + 1 > few.size() ? parts.size() + 1 : 0);
  const std::span<iovec> room = many.empty() ? std::span<iovec>(few) : std::span<iovec>(many);
  std::size_t used = 0;
  room[used++] = {const_cast<char*>(header.data()), header.size()};
  for (const auto part : parts) {
    if (!part.empty()) room[used++] = {const_cast<char*>(part.data()), part.size()};
  }
  return writeAll(descriptor, room.first(used));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFrameReadFailure> readFrame(int descriptor, std::uint32_t limit,
                                                                                 BrowserProgramResource resource) {
  auto payload = readFrameText(descriptor, limit, resource);
  if (!payload) return std::unexpected(std::move(payload).error());
  return decodeFramePayload(*payload);
}

std::expected<std::string, BrowserProgramFailure> readFrameText(int descriptor, std::uint32_t limit,
                                                               BrowserProgramResource resource) {
  std::array<char, foundation::kFrameLengthBytes> header{};
  if (auto read = readExactly(descriptor, header.data(), header.size()); !read) return std::unexpected(read.error());
  const auto length = foundation::decodeFrameLength(std::string_view(header.data(), header.size()),
                                                    browserProgramFrameFormat(limit));
  if (!length) return std::unexpected(BrowserProgramFailure::resourceLimit(resource, limit));
  return readPayloadInto(*length, [descriptor](char* bytes, std::size_t size) { return readExactly(descriptor, bytes, size); });
}

std::expected<std::string, BrowserProgramFailure> readPayloadInto(std::size_t size, const PayloadFill& fill) {
  std::string payload;
  std::expected<void, BrowserProgramFailure> filled;
  // The second argument of the call back may be the room's capacity, not the size asked for.
  payload.resize_and_overwrite(size, [&](char* bytes, std::size_t) {
    foundation::adviseHugePagesForBodyRoom(bytes, size);
    filled = fill(bytes, size);
    return filled ? size : 0;
  });
  if (!filled) return std::unexpected(filled.error());
  return payload;
}

BrowserProgramFrameReadFailure frameReadFailureOf(BrowserProgramJSONDecodeFailure failure) {
  switch (failure) {
    case BrowserProgramJSONDecodeFailure::invalidText:
    case BrowserProgramJSONDecodeFailure::depthExceeded: return failure;
    case BrowserProgramJSONDecodeFailure::equivalentKeys:
    case BrowserProgramJSONDecodeFailure::nonFiniteNumber: break;
  }
  return BrowserProgramFailure::workerProtocolViolation(std::string(kUnsupportedValue));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFrameReadFailure> decodeFramePayload(std::string_view payload) {
  auto value = decodeBrowserProgramJSON(payload);
  if (value) return std::move(*value);
  return std::unexpected(frameReadFailureOf(value.error()));
}

}  // namespace browser_provider
