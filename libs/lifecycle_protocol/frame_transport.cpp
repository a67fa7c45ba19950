#include "libs/lifecycle_protocol/frame_transport.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/json/json_text.hpp"

namespace lifecycle_protocol {
namespace {

constexpr std::uint64_t kNanosecondsPerMillisecond = 1'000'000;
constexpr short kDisconnectedEvents = POLLERR | POLLHUP | POLLNVAL;
constexpr std::string_view kDisconnected = "disconnectedOutcomeUnknown";

// A socket's write must not raise SIGPIPE even in a process that did not ignore it; other descriptors
// rely on the process ignoring it.
ssize_t writeSome(int descriptor, std::string_view bytes) {
  const ssize_t sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (sent >= 0 || errno != ENOTSOCK) return sent;
  return ::write(descriptor, bytes.data(), bytes.size());
}

}  // namespace

std::uint64_t monotonicNowNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000 + static_cast<std::uint64_t>(now.tv_nsec);
}

MonotonicDeadline deadlineAfterMilliseconds(std::int64_t timeoutMilliseconds) {
  const auto timeout = static_cast<std::uint64_t>(std::max<std::int64_t>(timeoutMilliseconds, 0));
  const std::uint64_t now = monotonicNowNanoseconds();
  if (timeout > (kNoDeadline - 1 - now) / kNanosecondsPerMillisecond) return kNoDeadline - 1;
  return now + timeout * kNanosecondsPerMillisecond;
}

Result<void> waitForEvents(int descriptor, DescriptorEvent event, MonotonicDeadline deadline) {
  const auto requested = static_cast<short>(event);
  for (std::uint64_t now = monotonicNowNanoseconds(); now < deadline; now = monotonicNowNanoseconds()) {
    // Slices of at most a second: an unbounded wait wakes once a second, a deadline is seen within 1 ms.
    const std::uint64_t remaining = (deadline - now) / kNanosecondsPerMillisecond;
    const int slice = static_cast<int>(std::min<std::uint64_t>(remaining, 999)) + 1;
    pollfd entry{descriptor, requested, 0};
    const int ready = ::poll(&entry, 1, slice);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return failed("pollFailed");
    }
    if (ready == 0) continue;
    if (entry.revents & requested) return {};
    if (entry.revents & kDisconnectedEvents) return failed(kDisconnected);
  }
  return failed("timeoutOutcomeUnknown");
}

Result<std::string> readLifecycleFrame(int descriptor, MonotonicDeadline deadline, bool cleanEndAllowed) {
  std::string frame;
  for (;;) {
    if (frame.size() >= kFrameLimit) return failed("frameLimit");
    if (auto ready = waitForEvents(descriptor, DescriptorEvent::readable, deadline); !ready) {
      if (cleanEndAllowed && frame.empty() && ready.error().code == kDisconnected) return failed("cleanEOF");
      return std::unexpected(std::move(ready).error());
    }
    char byte = 0;
    const ssize_t read = ::read(descriptor, &byte, 1);
    if (read < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return failed(kDisconnected);
    }
    if (read == 0) return failed(cleanEndAllowed && frame.empty() ? "cleanEOF" : kDisconnected);
    if (byte == '\n') break;
    frame.push_back(byte);
  }
  if (frame.empty()) return failed("emptyFrame");
  return frame;
}

Result<void> writeLifecycleFrame(const foundation::Json& frame, int descriptor, MonotonicDeadline deadline) {
  auto text = foundation::writeJson(frame);
  // Frames hold no numbers that cannot be written; an unwritable one is refused like an oversized one.
  if (!text || text->size() >= kFrameLimit) return failed("frameLimit");
  text->push_back('\n');
  return writeAllLifecycleBytes(*text, descriptor, deadline);
}

Result<void> writeAllLifecycleBytes(std::string_view bytes, int descriptor, MonotonicDeadline deadline) {
  while (!bytes.empty()) {
    if (auto ready = waitForEvents(descriptor, DescriptorEvent::writable, deadline); !ready) return ready;
    const ssize_t written = writeSome(descriptor, bytes);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return failed("writeOutcomeUnknown");
    }
    if (written == 0) return failed("writeOutcomeUnknown");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace lifecycle_protocol
