#include "app/browser_integration/turn_source/turn_source_frames.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/browser_integration/turn_source/resolution_frame_budget.hpp"
#include "app/browser_integration/turn_source/turn_source_json.hpp"
#include "foundation/framing/length_prefixed_frames.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kFrameDepthLimit = 64;
constexpr foundation::FrameFormat kFrameFormat{foundation::FrameByteOrder::bigEndian, kTurnSourceFrameByteLimit};

std::expected<void, BrowserTurnSourceFailure> readExactly(int socket, char* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const auto got = ::read(socket, into + done, count - done);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return std::unexpected(BrowserTurnSourceFailure::socket("read", got == 0 ? 0 : errno));
    }
  }
  return {};
}

}  // namespace

std::expected<foundation::JsonObject, BrowserTurnSourceFailure> readTurnSourceFrame(int socket) {
  std::string header(foundation::kFrameLengthBytes, '\0');
  if (auto read = readExactly(socket, header.data(), header.size()); !read) return std::unexpected(read.error());
  const auto length = foundation::decodeFrameLength(header, kFrameFormat);
  if (!length) return turnSourceFailure(BrowserTurnSourceFailureCase::invalidFrame);
  std::string payload(*length, '\0');
  if (auto read = readExactly(socket, payload.data(), payload.size()); !read) return std::unexpected(read.error());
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
  std::size_t done = 0;
  while (done < frame->size()) {
    const auto sent = ::send(socket, frame->data() + done, frame->size() - done, MSG_NOSIGNAL);
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return std::unexpected(BrowserTurnSourceFailure::socket("write", sent == 0 ? 0 : errno));
    }
  }
  return {};
}

}  // namespace wayfern
