#include "app/browser_integration/owned_runtime/lifecycle/lifecycle_frames.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Failure = MacOSOwnedBrowserProcessLifecycleFailure;
using foundation::Json;
using foundation::JsonObject;

}  // namespace

bool isProtocolVersionOne(const Json& value) {
  if (const auto* integer = value.ifInteger()) return *integer == 1;
  if (const auto* unsignedInteger = value.ifUnsignedInteger()) return *unsignedInteger == 1;
  if (const auto* number = value.ifNumber()) return *number == 1.0;
  return false;
}

std::expected<JsonObject, Failure> readFrameLine(std::string_view line) {
  if (line.empty() || line.size() > kLifecycleFrameLimit || !foundation::text::isValidUTF8(line)) {
    return std::unexpected(Failure::invalidProtocol());
  }
  auto parsed = foundation::readJson(line, {.maximumDepth = 64, .allowScalarTopLevel = false});
  if (!parsed || parsed->ifObject() == nullptr) return std::unexpected(Failure::invalidProtocol());
  return std::move(*parsed->ifObject());
}

bool hasExactlyMembers(const JsonObject& object, std::initializer_list<std::string_view> names) {
  return object.size() == names.size() && std::ranges::all_of(names, [&object](std::string_view name) {
           return object.find(std::string(name)) != object.end();
         });
}

Json processFrame(std::string_view kind, std::string_view generation, std::string_view registrationId) {
  return JsonObject{{"generation", Json(generation)},
                    {"kind", Json(kind)},
                    {"registrationId", Json(registrationId)},
                    {"version", Json(1)}};
}

Json rejectionFrame(std::string_view generation, std::string_view registrationId,
                    const LifecycleSocketOperation& failure) {
  return JsonObject{{"code", Json("registrationResourceUnavailable")},
                    {"errno", Json(failure.code)},
                    {"generation", Json(generation)},
                    {"kind", Json("rejected")},
                    {"operation", Json(failure.operation)},
                    {"registrationId", Json(registrationId)},
                    {"version", Json(1)}};
}

std::expected<void, Failure> writeLifecycleFrame(const Json& frame, int descriptor) {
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
