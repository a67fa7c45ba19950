#include "browser_provider/targeting/turn_source/turn_source_frames.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/framing/length_prefixed_frames.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserTurnSourceContextClientFailure;

constexpr foundation::FrameFormat kFrameFormat{foundation::FrameByteOrder::bigEndian, kTurnSourceFrameBytes};

Failure frameInvalid() { return Failure::plain(Failure::Plain::frameInvalid); }

}  // namespace

std::expected<void, Failure> readExactly(int socket, std::string& buffer, std::size_t& position) {
  while (position < buffer.size()) {
    const auto got = ::read(socket, buffer.data() + position, buffer.size() - position);
    if (got > 0) {
      position += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return std::unexpected(Failure::socketOperation("read", got == 0 ? 0 : errno));
    }
  }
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
  std::size_t done = 0;
  while (done < frame->size()) {
    const auto sent = ::send(socket, frame->data() + done, frame->size() - done, MSG_NOSIGNAL);
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return std::unexpected(Failure::socketOperation("write", sent == 0 ? 0 : errno));
    }
  }
  return {};
}

}  // namespace browser_provider
