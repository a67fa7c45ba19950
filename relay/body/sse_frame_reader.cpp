#include "relay/body/sse_frame_reader.hpp"

namespace relay {

SSEFrameReader::Result SSEFrameReader::next(bool inputEnded) {
  // A frame ends with a line that is exactly "\n" or "\r\n", that is at a line start.
  std::size_t lineStart = scanned_;
  while (lineStart < pending_.size()) {
    const auto feed = pending_.find('\n', lineStart);
    if (feed == std::string::npos) break;
    const std::size_t lineLength = feed - lineStart;
    if (lineLength == 0 || (lineLength == 1 && pending_[lineStart] == '\r')) {
      if (feed + 1 > kSSEFrameLimit) return Failure{"SSE frame limit exceeded"};
      Frame frame{pending_.substr(0, feed + 1)};
      pending_.erase(0, feed + 1);
      scanned_ = 0;
      return frame;
    }
    lineStart = feed + 1;
  }
  scanned_ = lineStart;
  if (pending_.size() > kSSEFrameLimit) return Failure{"SSE frame limit exceeded"};
  if (!inputEnded) return NeedMore{};
  if (pending_.empty()) return EndOfStream{};
  return Failure{"truncated SSE frame"};
}

}  // namespace relay
