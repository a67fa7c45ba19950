#include "app/browser_integration/turn_source/turn_source_frames.hpp"

#include <string>

#include "app/browser_integration/turn_source/resolution_frame_budget.hpp"
#include "app/browser_integration/turn_source/turn_source_json.hpp"
#include "foundation/files/socket_transfer.hpp"
#include "foundation/framing/length_prefixed_frames.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kFrameDepthLimit = 64;
constexpr foundation::FrameFormat kFrameFormat{foundation::FrameByteOrder::bigEndian, kTurnSourceFrameByteLimit};

std::expected<void, BrowserTurnSourceFailure> readWhole(int socket, std::string& buffer) {
  std::size_t position = 0;
  auto read = foundation::readExactly(socket, buffer, position);
  if (!read) return std::unexpected(BrowserTurnSourceFailure::socket("read", read.error()));
  return {};
}

}  // namespace

std::expected<foundation::JsonObject, BrowserTurnSourceFailure> readTurnSourceFrame(int socket) {
  std::string header(foundation::kFrameLengthBytes, '\0');
  if (auto read = readWhole(socket, header); !read) return std::unexpected(read.error());
  const auto length = foundation::decodeFrameLength(header, kFrameFormat);
  if (!length) return turnSourceFailure(BrowserTurnSourceFailureCase::invalidFrame);
  std::string payload(*length, '\0');
  if (auto read = readWhole(socket, payload); !read) return std::unexpected(read.error());
  if (!foundation::text::isValidUTF8(payload)) return turnSourceFailure(BrowserTurnSourceFailureCase::invalidFrame);
  auto value = foundation::readJson(payload, {.maximumDepth = kFrameDepthLimit,
                                              .duplicateMembers = foundation::DuplicateMemberPolicy::reject,
                                              .allowScalarTopLevel = false});
  if (!value) return turnSourceFailure(BrowserTurnSourceFailureCase::jsonInvalid);
  auto* object = value->ifObject();
  if (object == nullptr) return turnSourceFailure(BrowserTurnSourceFailureCase::invalidFrame);
  return std::move(*object);
}

std::expected<void, BrowserTurnSourceFailure> writeTurnSourceFrame(const foundation::JsonObject& message, int socket) {
  const auto text = turnSourceJsonText(foundation::Json(message));
  if (!text) return turnSourceFailure(BrowserTurnSourceFailureCase::jsonInvalid);
  const auto frame = foundation::lengthPrefixedFrame(*text, kFrameFormat);
  if (!frame) return turnSourceFailure(BrowserTurnSourceFailureCase::invalidFrame);
  auto sent = foundation::sendAll(socket, *frame);
  if (!sent) return std::unexpected(BrowserTurnSourceFailure::socket("write", sent.error()));
  return {};
}

}  // namespace wayfern
