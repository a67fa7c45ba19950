#include "browser_provider/targeting/turn_source/turn_source_frames.hpp"

#include "foundation/files/socket_transfer.hpp"
#include "foundation/framing/length_prefixed_frames.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserTurnSourceContextClientFailure;

constexpr foundation::FrameFormat kFrameFormat{foundation::FrameByteOrder::bigEndian, kTurnSourceFrameBytes};

Failure frameInvalid() { return Failure::plain(Failure::Plain::frameInvalid); }

}  // namespace

std::expected<void, Failure> readExactly(int socket, std::string& buffer, std::size_t& position) {
  auto read = foundation::readExactly(socket, buffer, position);
  if (!read) return std::unexpected(Failure::socketOperation("read", read.error()));
  return {};
}

std::expected<foundation::JsonObject, BrowserTurnSourceFrameReadFailure> readTurnSourceFrame(int socket) {
  std::string header(foundation::kFrameLengthBytes, '\0');
  std::size_t position = 0;
  if (auto read = readExactly(socket, header, position); !read) return std::unexpected(read.error());
  const auto length = foundation::decodeFrameLength(header, kFrameFormat);
  if (!length) return std::unexpected(frameInvalid());
  std::string body(*length, '\0');
  position = 0;
  if (auto read = readExactly(socket, body, position); !read) return std::unexpected(read.error());
  auto value = decodeBrowserProgramJSON(body);
  if (!value) return std::unexpected(value.error());
  auto* object = value->ifObject();
  if (object == nullptr) return std::unexpected(frameInvalid());
  return std::move(*object);
}

std::expected<void, Failure> writeTurnSourceFrame(const foundation::JsonObject& message, int socket) {
  const auto text = encodedData(foundation::Json(message));
  if (!text) return std::unexpected(frameInvalid());
  const auto frame = foundation::lengthPrefixedFrame(*text, kFrameFormat);
  if (!frame) return std::unexpected(frameInvalid());
  auto sent = foundation::sendAll(socket, *frame);
  if (!sent) return std::unexpected(Failure::socketOperation("write", sent.error()));
  return {};
}

}  // namespace browser_provider
