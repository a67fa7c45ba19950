#pragma once
// Server-sent event frames from a byte stream: one frame is every line up to and including the empty
// line that ends it, at most 8,388,608 bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace relay {

inline constexpr std::size_t kSSEFrameLimit = 8 * 1024 * 1024;

// Fed the bytes as they arrive; hands out frames as they complete.
class SSEFrameReader {
 public:
  struct Frame {
    std::string bytes;
  };
  struct NeedMore {};
  struct Failure {
    std::string text;  // "SSE frame limit exceeded" or "truncated SSE frame"
  };
  struct EndOfStream {};
  using Result = std::variant<Frame, NeedMore, Failure, EndOfStream>;

  void feed(std::string_view bytes) { pending_.append(bytes); }
  // The next complete frame, or what stands in its way; with `inputEnded` the rest is judged as final.
  Result next(bool inputEnded);

 private:
  std::string pending_;
  std::size_t scanned_ = 0;  // bytes of `pending_` already known to hold no frame end
};

}  // namespace relay
