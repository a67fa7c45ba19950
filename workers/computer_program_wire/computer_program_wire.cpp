#include "workers/computer_program_wire/computer_program_wire.hpp"

#include <utility>

#include "foundation/json/json_text.hpp"

namespace workers::ComputerProgramWire {

std::string_view describe(Failure failure) {
  switch (failure) {
    case Failure::invalidFrame: return "invalidFrame";
    case Failure::invalidProgram: return "invalidProgram";
    case Failure::contextUnavailable: return "contextUnavailable";
    case Failure::resourceLimitUnavailable: return "resourceLimitUnavailable";
  }
  return "invalidFrame";
}

std::array<char, kHeaderBytes> encodeLength(std::uint32_t length) {
  return {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
          static_cast<char>(length)};
}

std::optional<std::uint32_t> decodeLength(std::string_view header) {
  if (header.size() != kHeaderBytes) return std::nullopt;
  std::uint32_t length = 0;
  for (const char byte : header) length = (length << 8) | static_cast<unsigned char>(byte);
  if (length == 0 || length > kMaximumFrameBytes) return std::nullopt;
  return length;
}

std::expected<foundation::JsonObject, FrameBodyFailure> decodeFrameBody(std::string_view body) {
  foundation::JsonReadOptions options;
  options.maximumDepth = kMaximumDepth;
  options.allowScalarTopLevel = false;
  auto parsed = foundation::readJson(body, options);
  if (!parsed) {
    return std::unexpected(parsed.error() == foundation::JsonReadError::scalarTopLevel ? FrameBodyFailure::notObject
                                                                                       : FrameBodyFailure::notJSON);
  }
  auto* object = parsed->ifObject();
  if (object == nullptr) return std::unexpected(FrameBodyFailure::notObject);
  return std::move(*object);
}

std::expected<std::string, Failure> frameOfBody(std::string_view body) {
  if (body.empty() || body.size() > kMaximumFrameBytes) return std::unexpected(Failure::invalidFrame);
  const auto header = encodeLength(static_cast<std::uint32_t>(body.size()));
  std::string frame;
  frame.reserve(kHeaderBytes + body.size());
  frame.append(header.data(), header.size());
  frame.append(body);
  return frame;
}

std::expected<std::string, Failure> encodeFrame(const foundation::JsonObject& frame) {
  auto body = foundation::writeJson(foundation::Json(frame));
  if (!body) return std::unexpected(Failure::invalidFrame);
  return frameOfBody(*body);
}

void FrameAccumulator::append(std::string_view bytes) {
  // Bytes already handed out are dropped once they are the larger part, so the buffer stays linear.
  if (consumed_ > 0 && consumed_ >= buffer_.size() / 2) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  buffer_.append(bytes);
}

std::expected<std::optional<std::string>, Failure> FrameAccumulator::nextBody() {
  const std::string_view pending = std::string_view(buffer_).substr(consumed_);
  if (pending.size() < kHeaderBytes) return std::nullopt;
  const auto length = decodeLength(pending.substr(0, kHeaderBytes));
  if (!length) return std::unexpected(Failure::invalidFrame);
  if (pending.size() - kHeaderBytes < *length) return std::nullopt;
  std::string body(pending.substr(kHeaderBytes, *length));
  consumed_ += kHeaderBytes + *length;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  return body;
}

}  // namespace workers::ComputerProgramWire
