#pragma once
// The frames that carry one business message to the extension: one "local:message" frame, or its
// canonical text cut into "local:chunk" frames of base64 pieces. The text is kept where it stands and a
// frame written only when asked for, so a large message never stands in memory twice over.
#include <cstdint>
#include <string>
#include <string_view>

#include "native_host/protocol/framed_descriptor_channel.hpp"

namespace native_host {

class OutboundMessageFrames final : public OutboundPayloads {
 public:
  // The message is `length` bytes of `owner` from `start`. `messageIDText` is the chunks' message id as
  // JSON text; empty for a message that travels whole.
  OutboundMessageFrames(std::string owner, std::size_t start, std::size_t length, std::int64_t chunkBytes,
                        std::string messageIDText);

  std::size_t count() const override { return count_; }
  std::size_t payloadBytes(std::size_t index) const override;
  void appendPayload(std::size_t index, std::string& to) const override;

 private:
  std::string_view message() const { return std::string_view(owner_).substr(start_, length_); }
  std::string_view chunk(std::size_t index) const;
  std::string chunkTail(std::size_t index) const;

  std::string owner_;
  std::size_t start_;
  std::size_t length_;
  std::size_t chunkBytes_;
  std::string messageIDText_;
  std::size_t count_;
};

}  // namespace native_host
