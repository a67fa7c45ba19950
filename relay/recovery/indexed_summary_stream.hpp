#pragma once
// A media recovery's summary event stream on its way to the agent runtime: the pointer to the image
// index is appended to each assistant message, and the stream may not complete without one.
#include <expected>
#include <string>
#include <string_view>

#include "relay/body/sse_frame_reader.hpp"

namespace relay {

class IndexedSummaryStream {
 public:
  explicit IndexedSummaryStream(std::string_view indexPath);

  // The bytes to hand on for these input bytes, or the failure that ends the stream ("media recovery
  // completed without an indexed summary", "SSE frame limit exceeded").
  std::expected<std::string, std::string> feed(std::string_view bytes);
  // At the end of the input: nothing more, or "truncated SSE frame".
  std::expected<std::string, std::string> finish();

 private:
  std::expected<std::string, std::string> drain(bool inputEnded);
  std::expected<std::string, std::string> rewriteFrame(std::string frame);

  SSEFrameReader reader_;
  std::string pointer_;
  bool pointerAppended_ = false;
};

// The assistant message item with the pointer appended to its last non-blank output text; nothing when
// the item is no such message.
std::optional<std::string> appendIndexToMessage(std::string_view item, std::string_view pointer);

}  // namespace relay
