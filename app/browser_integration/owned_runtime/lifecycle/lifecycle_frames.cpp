#include "app/browser_integration/owned_runtime/lifecycle/lifecycle_frames.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "libs/lifecycle_protocol/lifecycle_frames.hpp"

namespace wayfern {
namespace {

using Failure = MacOSOwnedBrowserProcessLifecycleFailure;

}  // namespace

std::expected<void, Failure> checkFrameLine(std::string_view line) {
  if (line.empty() || line.size() > kLifecycleFrameLimit || !foundation::text::isValidUTF8(line)) {
    return std::unexpected(Failure::invalidProtocol());
  }
  return {};
}

foundation::Json processFrame(std::string_view kind, std::string_view generation, std::string_view registrationId) {
  return lifecycle_protocol::toJSON(lifecycle_protocol::ProcessFrame{
      lifecycle_protocol::kProtocolVersion, std::string(kind), std::string(generation), std::string(registrationId)});
}

std::expected<void, Failure> writeLifecycleFrame(const foundation::Json& frame, int descriptor) {
  auto text = foundation::writeJson(frame);
  if (!text || text->size() > kLifecycleFrameLimit) return std::unexpected(Failure::invalidProtocol());
  text->push_back('\n');
  std::string_view rest = *text;
  while (!rest.empty()) {
    const ssize_t written = ::send(descriptor, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return std::unexpected(Failure::socketOperation("write", written == 0 ? EIO : errno));
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace wayfern
