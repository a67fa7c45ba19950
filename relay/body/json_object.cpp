#include "relay/body/json_object.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <algorithm>

#include "foundation/text/utf8.hpp"
#include "relay/body/json_scanner.hpp"

namespace relay {

std::expected<JsonObject, std::string> JsonObject::parse(std::string_view bytes) {
  std::size_t at = skipJsonWhiteSpace(bytes, 0);
  if (at >= bytes.size() || bytes[at] != '{') return std::unexpected("expected JSON object");
  // The whole object must be well-formed before its members are looked at.
  const auto objectEnd = scanJsonValue(bytes, at);
  if (!objectEnd) return std::unexpected(objectEnd.error());
  JsonObject object;
  at = skipJsonWhiteSpace(bytes, at + 1);
  if (bytes[at] != '}') {
    for (;;) {
      if (bytes[at] != '"') return std::unexpected("invalid object key");
      const auto nameEnd = scanJsonString(bytes, at);
      if (!nameEnd) return std::unexpected(nameEnd.error());
      auto name = decodeJsonString(bytes.substr(at, *nameEnd - at));
      if (!name) return std::unexpected("invalid object key");
      if (object.members_.contains(*name)) return std::unexpected("duplicate object key");
      at = skipJsonWhiteSpace(bytes, skipJsonWhiteSpace(bytes, *nameEnd) + 1);
      const auto valueEnd = scanJsonValue(bytes, at);
      if (!valueEnd) return std::unexpected(valueEnd.error());
      object.members_.emplace(std::move(*name), std::string(bytes.substr(at, *valueEnd - at)));
      at = skipJsonWhiteSpace(bytes, *valueEnd);
      if (bytes[at] == '}') break;
      at = skipJsonWhiteSpace(bytes, at + 1);  // past the comma
    }
  }
  if (skipJsonWhiteSpace(bytes, *objectEnd) != bytes.size()) return std::unexpected("trailing JSON");
  return object;
}

std::string JsonObject::stringField(std::string_view name) const {
  const auto member = members_.find(name);
  if (member == members_.end()) return {};
  return decodeJsonString(member->second).value_or(std::string());
}

std::optional<std::string_view> JsonObject::raw(std::string_view name) const {
  const auto member = members_.find(name);
  if (member == members_.end()) return std::nullopt;
  return std::string_view(member->second);
}

void JsonObject::putRaw(std::string name, std::string rawValue) { members_[std::move(name)] = std::move(rawValue); }

void JsonObject::putString(std::string name, std::string_view text) { putRaw(std::move(name), encodeJsonString(text)); }

std::string JsonObject::encode() const {
  std::string text = "{";
  for (const auto& [name, value] : members_) {
    if (text.size() > 1) text += ',';
    text += encodeJsonString(name);
    text += ':';
    text += value;
  }
  text += '}';
  return text;
}

std::optional<std::vector<std::string_view>> rawArrayElements(std::string_view raw) {
  std::size_t at = skipJsonWhiteSpace(raw, 0);
  if (at >= raw.size() || raw[at] != '[') return std::nullopt;
  const auto arrayEnd = scanJsonValue(raw, at);
  if (!arrayEnd || skipJsonWhiteSpace(raw, *arrayEnd) != raw.size()) return std::nullopt;
  std::vector<std::string_view> elements;
  at = skipJsonWhiteSpace(raw, at + 1);
  if (raw[at] == ']') return elements;
  for (;;) {
    const auto end = scanJsonValue(raw, at);
    if (!end) return std::nullopt;
    elements.push_back(raw.substr(at, *end - at));
    at = skipJsonWhiteSpace(raw, *end);
    if (raw[at] == ']') return elements;
    at = skipJsonWhiteSpace(raw, at + 1);
  }
}

std::optional<std::string> decodeJsonString(std::string_view raw) {
  // Plain ASCII without escapes (member names, event types) reads as it stands.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    const std::string_view inner = raw.substr(1, raw.size() - 2);
    if (plainJsonStringRun(inner) == inner.size() &&
        std::ranges::all_of(inner, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      return std::string(inner);
    }
  }
  boost::system::error_code error;
  const boost::json::value value = boost::json::parse(raw, error);
  if (error) return std::nullopt;
  const auto* text = value.if_string();
  if (text == nullptr) return std::nullopt;
  return std::string(text->data(), text->size());
}

std::string encodeJsonString(std::string_view text) {
  // Bytes that are not UTF-8 (a cut excerpt) become replacement characters, so the text stays JSON.
  return boost::json::serialize(boost::json::string(foundation::text::replacingInvalidUTF8(text)));
}

}  // namespace relay
