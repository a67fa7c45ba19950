#include "foundation/framing/length_prefixed_frames.hpp"

#include <algorithm>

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
  while (!bytes.empty() && !invalid_) {
    if (announced_ == 0) {
      const auto taken = std::min(kFrameLengthBytes - header_.size(), bytes.size());
      header_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (header_.size() < kFrameLengthBytes) return;
      const auto length = decodeFrameLength(header_, maximum_);
      header_.clear();
      if (!length) {
        invalid_ = true;
        return;
      }
      announced_ = *length;
      body_.reserve(announced_);
      continue;
    }
    const auto taken = std::min<std::size_t>(announced_ - body_.size(), bytes.size());
    body_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (body_.size() == announced_) {
      complete_.push_back(std::move(body_));
      body_ = std::string();
      announced_ = 0;
    }
  }
}

std::expected<std::optional<std::string>, FrameLengthInvalid> LengthPrefixedFrameReader::nextBody() {
  if (!complete_.empty()) {
    std::string body = std::move(complete_.front());
    complete_.pop_front();
    return body;
  }
  if (invalid_) return std::unexpected(FrameLengthInvalid{});
  return std::nullopt;
}

}  // namespace foundation
