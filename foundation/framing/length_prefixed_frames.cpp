#include "foundation/framing/length_prefixed_frames.hpp"

namespace foundation {

std::array<char, kFrameLengthBytes> encodeFrameLength(std::uint32_t length) {
  return {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
          static_cast<char>(length)};
}

std::optional<std::uint32_t> decodeFrameLength(std::string_view header, std::uint32_t maximum) {
  if (header.size() != kFrameLengthBytes) return std::nullopt;
  std::uint32_t length = 0;
  for (const char byte : header) length = (length << 8) | static_cast<unsigned char>(byte);
  if (length == 0 || length > maximum) return std::nullopt;
  return length;
}

std::optional<std::string> lengthPrefixedFrame(std::string_view body, std::uint32_t maximum) {
  if (body.empty() || body.size() > maximum) return std::nullopt;
  const auto header = encodeFrameLength(static_cast<std::uint32_t>(body.size()));
  std::string frame;
  frame.reserve(kFrameLengthBytes + body.size());
  frame.append(header.data(), header.size());
  frame.append(body);
  return frame;
}

void LengthPrefixedFrameReader::append(std::string_view bytes) {
  // Bytes already handed out are dropped once they are the larger part, so the buffer stays linear.
  if (consumed_ > 0 && consumed_ >= buffer_.size() / 2) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  buffer_.append(bytes);
}

std::expected<std::optional<std::string>, FrameLengthInvalid> LengthPrefixedFrameReader::nextBody() {
  const std::string_view pending = std::string_view(buffer_).substr(consumed_);
  if (pending.size() < kFrameLengthBytes) return std::nullopt;
  const auto length = decodeFrameLength(pending.substr(0, kFrameLengthBytes), maximum_);
  if (!length) return std::unexpected(FrameLengthInvalid{});
  if (pending.size() - kFrameLengthBytes < *length) return std::nullopt;
  std::string body(pending.substr(kFrameLengthBytes, *length));
  consumed_ += kFrameLengthBytes + *length;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  return body;
}

}  // namespace foundation
