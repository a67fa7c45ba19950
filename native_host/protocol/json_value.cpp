#include "native_host/protocol/json_value.hpp"

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace native_host {

std::optional<CorvaneZurireviJSONValue> parseJSONValue(std::string_view text) {
  auto value = foundation::readJson(text, {.maximumDepth = kMaximumJSONDepth,
                                           .duplicateMembers = foundation::DuplicateMemberPolicy::reject,
                                           .allowScalarTopLevel = true});
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::optional<std::string> encodedData(const CorvaneZurireviJSONValue& value) {
  auto text = foundation::writeJson(value, {.escapeSlash = false});
  if (!text) return std::nullopt;
  return std::move(*text);
}

bool hasAtMostCharacters(std::string_view text, std::size_t maximum) {
  // A character takes at least one byte.
  return text.size() <= maximum || foundation::text::graphemeCount(text) <= maximum;
}

const std::string* boundedStringMember(const CorvaneZurireviJSONValue& object, std::string_view name,
                                       std::size_t maximum) {
  const auto* text = object.findString(name);
  if (text == nullptr || text->empty() || !hasAtMostCharacters(*text, maximum)) return nullptr;
  return text;
}

}  // namespace native_host
