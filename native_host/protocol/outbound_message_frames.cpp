#include "native_host/protocol/outbound_message_frames.hpp"

#include "native_host/protocol/fast_base64.hpp"

namespace native_host {
namespace {

// {"kind":"local:message","message":...}: the two members in the writer's order.
constexpr std::string_view kWholeHead = "{\"kind\":\"local:message\",\"message\":";
// A chunk frame's canonical text, written straight: its data is most of it, and base64 needs no escape.
constexpr std::string_view kChunkHead = "{\"data\":\"";

}  // namespace

OutboundMessageFrames::OutboundMessageFrames(std::string owner, std::size_t start, std::size_t length,
                                             std::int64_t chunkBytes, std::string messageIDText)
    : owner_(std::move(owner)),
      start_(start),
      length_(length),
      chunkBytes_(static_cast<std::size_t>(chunkBytes)),
      messageIDText_(std::move(messageIDText)),
      count_(messageIDText_.empty() ? 1 : (length + chunkBytes_ - 1) / chunkBytes_) {}

std::string_view OutboundMessageFrames::chunk(std::size_t index) const {
  return message().substr(index * chunkBytes_, chunkBytes_);
}

std::string OutboundMessageFrames::chunkTail(std::size_t index) const {
  return std::string(index + 1 == count_ ? "\",\"final\":true" : "\",\"final\":false") +
         ",\"kind\":\"local:chunk\",\"messageId\":" + messageIDText_ + ",\"sequence\":" + std::to_string(index) + "}";
}

std::size_t OutboundMessageFrames::payloadBytes(std::size_t index) const {
  if (messageIDText_.empty()) return kWholeHead.size() + length_ + 1;
  return kChunkHead.size() + base64EncodedSize(chunk(index).size()) + chunkTail(index).size();
}

void OutboundMessageFrames::appendPayload(std::size_t index, std::string& to) const {
  if (messageIDText_.empty()) {
    to.reserve(to.size() + payloadBytes(index));
    to.append(kWholeHead);
    to.append(message());
    to += '}';
    return;
  }
  const std::string tail = chunkTail(index);
  to.reserve(to.size() + kChunkHead.size() + base64EncodedSize(chunk(index).size()) + tail.size());
  to.append(kChunkHead);
  appendBase64(to, chunk(index));
  to.append(tail);
}

}  // namespace native_host
