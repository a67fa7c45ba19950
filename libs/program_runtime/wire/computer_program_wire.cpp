#include "libs/program_runtime/wire/computer_program_wire.hpp"

#include <utility>

#include "foundation/json/json_text.hpp"

namespace program_runtime::ComputerProgramWire {

std::optional<std::uint32_t> decodeLength(std::string_view header) {
  return foundation::decodeFrameLength(header, kFrameFormat);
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
  auto frame = foundation::lengthPrefixedFrame(body, kFrameFormat);
  if (!frame) return std::unexpected(Failure::invalidFrame);
  return std::move(*frame);
}

std::expected<std::string, Failure> encodeFrameBody(const foundation::JsonObject& frame) {
  auto body = foundation::writeJson(foundation::Json(frame));
  if (!body || body->size() > kMaximumFrameBytes) return std::unexpected(Failure::invalidFrame);
  return std::move(*body);
}

std::expected<std::string, Failure> encodeFrame(const foundation::JsonObject& frame) {
  auto body = encodeFrameBody(frame);
  if (!body) return std::unexpected(body.error());
  return frameOfBody(*body);
}

}  // namespace program_runtime::ComputerProgramWire
