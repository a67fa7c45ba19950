#include "browser_provider/service/inventory/browser_inventory_normalization.hpp"

#include <limits>

#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

BrowserProgramFailure invalid(std::string_view method, std::string evidence) {
  return BrowserProgramFailure::zurireviResponseInvalid(std::string(method), std::move(evidence));
}

const bool* booleanMember(const JsonObject& object, std::string_view key) {
  const Json* value = foundation::findMember(object, key);
  return value != nullptr ? value->ifBool() : nullptr;
}

// A text member within `maximumBytes`, copied when present.
std::expected<void, BrowserProgramFailure> copyOptionalText(std::string_view key, std::size_t maximumBytes,
                                                            const JsonObject& source, JsonObject& destination) {
  const Json* value = foundation::findMember(source, key);
  if (value == nullptr) return {};
  const std::string* text = value->ifString();
  if (text == nullptr || text->size() > maximumBytes) {
    return std::unexpected(invalid("browser.metadata", std::string(key) + "-invalid-or-oversized"));
  }
  destination.insert_or_assign(std::string(key), *text);
  return {};
}

std::expected<void, BrowserProgramFailure> copyOptionalWindowInteger(std::string_view key, const JsonObject& source,
                                                                     JsonObject& destination) {
  const Json* value = foundation::findMember(source, key);
  if (value == nullptr) return {};
  const auto integer =
      integerWithin(value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  if (!integer) return std::unexpected(invalid("windows.getAll", std::string(key) + "-not-integer"));
  destination.insert_or_assign(std::string(key), *integer);
  return {};
}

std::expected<void, BrowserProgramFailure> copyOptionalTabBoolean(std::string_view key, const JsonObject& source,
                                                                  JsonObject& destination) {
  const Json* value = foundation::findMember(source, key);
  if (value == nullptr) return {};
  if (value->ifBool() == nullptr) return std::unexpected(invalid("tabs.query", std::string(key) + "-not-boolean"));
  destination.insert_or_assign(std::string(key), *value->ifBool());
  return {};
}

}  // namespace

std::optional<std::int64_t> integerWithin(const Json* value, std::int64_t minimum, std::int64_t maximum) {
  if (value == nullptr) return std::nullopt;
  if (const std::int64_t* signedValue = value->ifInteger()) {
    if (*signedValue >= minimum && *signedValue <= maximum) return *signedValue;
    return std::nullopt;
  }
  if (const std::uint64_t* unsignedValue = value->ifUnsignedInteger();
      unsignedValue != nullptr && maximum >= 0 && *unsignedValue <= static_cast<std::uint64_t>(maximum) &&
      static_cast<std::int64_t>(*unsignedValue) >= minimum) {
    return static_cast<std::int64_t>(*unsignedValue);
  }
  return std::nullopt;
}

std::expected<NormalizedWindow, BrowserProgramFailure> normalizeWindowMetadata(const Json& element) {
  const JsonObject* object = element.ifObject();
  const auto id = object != nullptr ? integerWithin(foundation::findMember(*object, "id"), 1, kChromeIdentifierMaximum)
                                    : std::nullopt;
  const bool* focused = object != nullptr ? booleanMember(*object, "focused") : nullptr;
  const bool* incognito = object != nullptr ? booleanMember(*object, "incognito") : nullptr;
  const bool* alwaysOnTop = object != nullptr ? booleanMember(*object, "alwaysOnTop") : nullptr;
  if (!id || focused == nullptr || incognito == nullptr || alwaysOnTop == nullptr) {
    return std::unexpected(invalid("windows.getAll", "window-required-fields-invalid"));
  }
  JsonObject value{{"windowId", *id}, {"focused", *focused}, {"incognito", *incognito}, {"alwaysOnTop", *alwaysOnTop}};
  for (const std::string_view key : {"type", "state"}) {
    if (auto copied = copyOptionalText(key, 64, *object, value); !copied) return std::unexpected(copied.error());
  }
  for (const std::string_view key : {"left", "top", "width", "height"}) {
    if (auto copied = copyOptionalWindowInteger(key, *object, value); !copied) return std::unexpected(copied.error());
  }
  return NormalizedWindow{*id, BrowserProgramJSONValue(std::move(value))};
}

std::expected<NormalizedTab, BrowserProgramFailure> normalizeTabMetadata(const Json& element,
                                                                         std::optional<std::int64_t> expectedWindowID,
                                                                         std::string_view apiMethod) {
  const JsonObject* object = element.ifObject();
  const auto member = [&](std::string_view key) {
    return object != nullptr ? foundation::findMember(*object, key) : nullptr;
  };
  const auto id = integerWithin(member("id"), 1, kChromeIdentifierMaximum);
  const auto windowID = integerWithin(member("windowId"), 1, kChromeIdentifierMaximum);
  const auto index = integerWithin(member("index"), 0, kChromeIdentifierMaximum);
  const bool* flags[4] = {};
  const std::string_view flagKeys[4] = {"active", "highlighted", "incognito", "pinned"};
  bool flagsPresent = object != nullptr;
  for (std::size_t position = 0; position < 4 && flagsPresent; ++position) {
    flags[position] = booleanMember(*object, flagKeys[position]);
    flagsPresent = flags[position] != nullptr;
  }
  if (!id || !windowID || !index || !flagsPresent) {
    return std::unexpected(invalid(apiMethod, "tab-required-fields-invalid"));
  }
  if (expectedWindowID && *windowID != *expectedWindowID) {
    return std::unexpected(invalid(apiMethod, "tab-outside-requested-window"));
  }
  JsonObject value{{"tabId", *id}, {"windowId", *windowID}, {"index", *index}};
  for (std::size_t position = 0; position < 4; ++position) {
    value.insert_or_assign(std::string(flagKeys[position]), *flags[position]);
  }
  for (const std::string_view key : {"discarded", "autoDiscardable"}) {
    if (auto copied = copyOptionalTabBoolean(key, *object, value); !copied) return std::unexpected(copied.error());
  }
  const std::pair<std::string_view, std::size_t> texts[] = {{"status", 64}, {"title", 8192}, {"url", 32'768}};
  for (const auto& [key, maximumBytes] : texts) {
    if (auto copied = copyOptionalText(key, maximumBytes, *object, value); !copied) {
      return std::unexpected(copied.error());
    }
  }
  return NormalizedTab{*id, *windowID, *index, BrowserProgramJSONValue(std::move(value))};
}

}  // namespace browser_provider
