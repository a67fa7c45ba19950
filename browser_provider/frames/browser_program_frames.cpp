#include "browser_provider/frames/browser_program_frames.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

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

std::expected<void, BrowserProgramFailure> writeAll(int descriptor, const char* bytes, std::size_t count) {
  BrokenPipeSignalHold hold;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t written = ::write(descriptor, bytes + done, count - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      const int error = errno;
      if (error == EPIPE) hold.noteBrokenPipe();
      return std::unexpected(BrowserProgramFailure::socketOperationFailed("write-frame", error));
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
  if (auto written = writeAll(descriptor, header.data(), header.size()); !written) return written;
  for (const auto part : parts) {
    if (auto written = writeAll(descriptor, part.data(), part.size()); !written) return written;
  }
  return {};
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
  std::string payload(*length, '\0');
  if (auto read = readExactly(descriptor, payload.data(), payload.size()); !read) return std::unexpected(read.error());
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
