#include "app/browser_integration/native_messaging/native_messaging_json.hpp"

#include "foundation/json/json_text.hpp"

namespace wayfern::native_messaging_json {

std::optional<std::string> write(const foundation::Json& object) {
  auto text = foundation::writeJson(object, {.escapeSlash = false});
  if (!text || text->size() > kMaximumBytes) return std::nullopt;
  return std::move(*text);
}

std::optional<foundation::Json> readObject(std::string_view bytes) {
  if (bytes.size() > kMaximumBytes) return std::nullopt;
  // The records are flat; a little depth leaves room for keys of a later version.
  auto json = foundation::readJson(bytes, {.maximumDepth = 16,
                                           .duplicateMembers = foundation::DuplicateMemberPolicy::reject,
                                           .allowScalarTopLevel = false});
  if (!json || !json->ifObject()) return std::nullopt;
  return std::move(*json);
}

}  // namespace wayfern::native_messaging_json
