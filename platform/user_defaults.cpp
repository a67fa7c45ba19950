#include "platform/user_defaults.hpp"

#include <algorithm>

#include "foundation/json/json_text.hpp"

namespace platform {

namespace {

using DefaultsFailureKind = UserDefaultsFailure::Kind;

std::string defaultsKindText(DefaultsFailureKind kind) {
  switch (kind) {
    case DefaultsFailureKind::invalidDomain:
      return "invalid user-defaults domain";
    case DefaultsFailureKind::locationUnavailable:
      return "no place for the user defaults";
    case DefaultsFailureKind::fileUnreadable:
      return "cannot read the user defaults";
    case DefaultsFailureKind::fileCorrupt:
      return "the user-defaults file is corrupt and was left untouched";
    case DefaultsFailureKind::valueNotStorable:
      return "the value cannot be stored";
    case DefaultsFailureKind::writeFailed:
      return "cannot save the user defaults; the change was not applied";
    case DefaultsFailureKind::setAsideFailed:
      return "cannot set the user-defaults file aside";
  }
  return "user-defaults failure";
}

bool isDomainCharacter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '.' || character == '-' || character == '_';
}

// A value is storable when the one-member document holding it writes and reads back as itself, with
// the rules the file-backed store loads by: so no store ever keeps what it could not load again.
std::optional<std::string> whyNotStorable(const std::string& key, const foundation::Json& value) {
  const foundation::Json document(foundation::JsonObject{{key, value}});
  const auto text = foundation::writeJson(document);
  if (!text) return "it holds a number that is not finite";
  foundation::JsonReadOptions options;
  options.maximumDepth = UserDefaults::kMaximumDepth;
  options.allowScalarTopLevel = false;
  const auto readBack = foundation::readJson(*text, options);
  if (!readBack) return "the key or value does not read back: " + std::string(foundation::describe(readBack.error()));
  if (*readBack != document) return "the key or value does not read back unchanged";
  return std::nullopt;
}

}  // namespace

std::string UserDefaultsFailure::describe() const {
  std::string text = defaultsKindText(kind);
  if (!domain.empty()) text += " (domain \"" + domain + "\")";
  if (!path.empty()) text += " at \"" + path.string() + "\"";
  if (!reason.empty()) text += ": " + reason;
  return text;
}

bool isValidUserDefaultsDomain(std::string_view domain) {
  return !domain.empty() && domain.size() <= kMaximumDomainBytes && domain != "." && domain != ".." &&
         std::ranges::all_of(domain, isDomainCharacter);
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  const auto stored = value(key);
  if (!stored || stored->ifString() == nullptr) return std::nullopt;
  return *stored->ifString();
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
  const auto stored = value(key);
  if (!stored || stored->ifBool() == nullptr) return std::nullopt;
  return *stored->ifBool();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
  const auto stored = value(key);
  if (!stored || stored->ifInteger() == nullptr) return std::nullopt;
  return *stored->ifInteger();
}

std::expected<void, UserDefaultsFailure> UserDefaults::setValue(std::string_view key, foundation::Json value) {
  std::string ownKey(key);
  if (auto reason = whyNotStorable(ownKey, value)) {
    return std::unexpected(
        UserDefaultsFailure{DefaultsFailureKind::valueNotStorable, {}, {}, "key \"" + ownKey + "\": " + *reason});
  }
  return store(std::move(ownKey), std::move(value));
}

std::expected<void, UserDefaultsFailure> UserDefaults::setString(std::string_view key, std::string_view value) {
  return setValue(key, foundation::Json(value));
}

std::expected<void, UserDefaultsFailure> UserDefaults::setBoolean(std::string_view key, bool value) {
  return setValue(key, foundation::Json(value));
}

std::expected<void, UserDefaultsFailure> UserDefaults::setInteger(std::string_view key, std::int64_t value) {
  return setValue(key, foundation::Json(value));
}

}  // namespace platform
