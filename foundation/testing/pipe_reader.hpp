#pragma once
// For tests: reads what another process writes into a pipe, a line, a number of bytes or everything up
// to the end, each read bounded by a deadline. Waits with poll() on the pipe, never sleeps. The
// descriptor belongs to someone else (a platform::ChildProcess, say) and must outlive the reader's reads.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <utility>

namespace foundation::testing {

class PipeReader {
 public:
  static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(20);

  explicit PipeReader(int descriptor) : descriptor_(descriptor) {}

  // The next line without its line feed; nothing at end of file or when the deadline passes.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = defaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      if (readMore(deadline) != ReadResult::data) return std::nullopt;
    }
  }

  // Exactly `count` bytes, or fewer at end of file or when the deadline passes.
  std::string readBytes(std::size_t count, std::chrono::milliseconds timeout = defaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (buffer_.size() < count && readMore(deadline) == ReadResult::data) {
    }
    std::string bytes = buffer_.substr(0, std::min(count, buffer_.size()));
    buffer_.erase(0, bytes.size());
    return bytes;
  }

  // Everything up to end of file; nothing when the deadline passes first.
  std::optional<std::string> readToEnd(std::chrono::milliseconds timeout = defaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      switch (readMore(deadline)) {
        case ReadResult::data:
          continue;
        case ReadResult::endOfFile:
          return std::exchange(buffer_, {});
        case ReadResult::failed:
          return std::nullopt;
      }
    }
  }

 private:
  enum class ReadResult { data, endOfFile, failed };

  // Appends what one read gives; fails on an error or when the deadline has passed.
  ReadResult readMore(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (remaining.count() <= 0) return ReadResult::failed;
      pollfd entry{descriptor_, POLLIN, 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(remaining.count(), INT_MAX)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return ReadResult::failed;
      if (ready == 0) continue;  // the deadline is checked again above
      char chunk[64 * 1024];
      const ssize_t count = ::read(descriptor_, chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return ReadResult::failed;
      if (count == 0) return ReadResult::endOfFile;
      buffer_.append(chunk, static_cast<std::size_t>(count));
      return ReadResult::data;
    }
  }

  int descriptor_;
  std::string buffer_;
};

}  // namespace foundation::testing
