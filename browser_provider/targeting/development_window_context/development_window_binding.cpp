#include "browser_provider/targeting/development_window_context/development_window_binding.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using Failure = BrowserDevelopmentWindowContextFailure;

constexpr std::string_view kMembers[] = {"version", "kind", "threadID", "activationID", "windowID",
                                         "processID", "processLaunchTime", "bundleIdentifier",
                                         "applicationDisplayName"};

std::optional<std::int64_t> integerWithin(const Json* value, std::int64_t minimum, std::int64_t maximum) {
  if (value == nullptr || value->ifInteger() == nullptr) return std::nullopt;
  const auto number = *value->ifInteger();
  if (number < minimum || number > maximum) return std::nullopt;
  return number;
}

std::optional<double> numberOf(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* d = value->ifNumber()) return *d;
  if (const auto* i = value->ifInteger()) return static_cast<double>(*i);
  return std::nullopt;
}

bool sameUuid(std::string_view a, std::string_view b) {
  const auto left = foundation::Uuid::parse(a);
  const auto right = foundation::Uuid::parse(b);
  return left && right && *left == *right;
}

bool textWithin(const std::string& text, std::size_t maximum) { return !text.empty() && text.size() <= maximum; }

}  // namespace

foundation::JsonObject bindingJSON(const BrowserDevelopmentWindowBinding& binding) {
  return {{"version", binding.version},
          {"kind", binding.kind},
          {"threadID", binding.threadID},
          {"activationID", binding.activationID},
          {"windowID", binding.windowID},
          {"processID", binding.processID},
          {"processLaunchTime", binding.processLaunchTime},
          {"bundleIdentifier", binding.bundleIdentifier},
          {"applicationDisplayName", binding.applicationDisplayName}};
}

std::expected<BrowserDevelopmentWindowBinding, Failure> decodeStoredBinding(const Json& value,
                                                                            std::string_view requestedThreadID) {
  const auto* object = value.ifObject();
  if (!object || object->size() != std::size(kMembers)) return std::unexpected(Failure::of("schemaInvalid"));
  for (const auto name : kMembers) {
    if (!object->contains(name)) return std::unexpected(Failure::of("schemaInvalid"));
  }
  // Decoding: each member of its type, numbers within their type's range.
  const auto version = integerWithin(value.find("version"), std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max());
  const auto windowID = integerWithin(value.find("windowID"), 0, std::numeric_limits<std::uint32_t>::max());
  const auto processID = integerWithin(value.find("processID"), std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max());
  const auto launch = numberOf(value.find("processLaunchTime"));
  const auto* kind = value.findString("kind");
  const auto* thread = value.findString("threadID");
  const auto* activation = value.findString("activationID");
  const auto* bundle = value.findString("bundleIdentifier");
  const auto* name = value.findString("applicationDisplayName");
  if (!version || !windowID || !processID || !launch || !kind || !thread || !activation || !bundle || !name) {
    return std::unexpected(Failure::of("invalid"));
  }
  BrowserDevelopmentWindowBinding binding{*version,
                                          *kind,
                                          *thread,
                                          *activation,
                                          static_cast<std::uint32_t>(*windowID),
                                          static_cast<std::int32_t>(*processID),
                                          *launch,
                                          *bundle,
                                          *name};
  if (binding.version != 1 || binding.kind != "developmentWindowBinding" ||
      !sameUuid(binding.threadID, requestedThreadID) || !foundation::Uuid::parse(binding.activationID) ||
      binding.windowID == 0 || binding.processID < 1 || !std::isfinite(binding.processLaunchTime) ||
      binding.processLaunchTime <= 0 || !textWithin(binding.bundleIdentifier, 1024) ||
      !textWithin(binding.applicationDisplayName, 1024)) {
    return std::unexpected(Failure::of("schemaInvalid"));
  }
  return binding;
}

}  // namespace browser_provider
