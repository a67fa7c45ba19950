#include "app/windows/window_classification/ax_window_occlusion_classification_source.hpp"

#include <string>

#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "app/windows/window_classification/window_classification_route.hpp"

namespace wayfern {

namespace {

// The text of a role attribute; nullopt when the window has none to give (no value, unsupported).
std::expected<std::optional<std::string>, AccessibilityObservationFailure> readRoleText(
    platform::AccessibilityClient& client, const platform::AccessibilityElement& element, std::string_view name,
    AccessibilityAttribute attribute, WindowIdentity identity) {
  using platform::AccessibilityError;
  const auto value = client.copyAttributeValue(element, name);
  if (!value) {
    if (value.error() == AccessibilityError::noValue || value.error() == AccessibilityError::attributeUnsupported) {
      return std::nullopt;
    }
    return std::unexpected(
        AccessibilityObservationFailure::attributeRead{identity, attribute, axFailureCode(value.error())});
  }
  const auto* text = value->as<std::string>();
  if (text == nullptr) return std::unexpected(AccessibilityObservationFailure::attributeValueInvalid{identity, attribute});
  return *text;
}

}  // namespace

AXWindowOcclusionClassificationSource::AXWindowOcclusionClassificationSource(
    WindowClassificationDependencies dependencies, foundation::Clock& clock)
    : Actor(dependencies.executor),
      dependencies_(std::move(dependencies)),
      clock_(clock) {}

boost::asio::awaitable<WindowOcclusionClassification> AXWindowOcclusionClassificationSource::classify(
    WindowIdentity identity) {
  return onStrand([this, identity] { return classifyOnStrand(identity); });
}

boost::asio::awaitable<WindowOcclusionClassification> AXWindowOcclusionClassificationSource::classifyOnStrand(
    WindowIdentity identity) {
  requireOwnStrand();
  const auto now = clock_.now();
  std::erase_if(cache_, [now](const auto& entry) { return entry.second.expiresAt <= now; });
  if (const auto cached = cache_.find(identity); cached != cache_.end()) co_return cached->second.value;

  auto classifying = classifyWindow<WindowOcclusionClassification>(dependencies_, identity, &ownWindowOcclusion,
                                                                   &classifyElement);
  WindowOcclusionClassification result = co_await std::move(classifying);
  // Other calls ran meanwhile: the cache is looked at again as it is now.
  if (cache_.size() >= kCacheCapacity) cache_.clear();
  cache_.insert_or_assign(identity, Entry{result, now + kCacheLifetime});
  co_return result;
}

WindowOcclusionClassification AXWindowOcclusionClassificationSource::classifyElement(
    platform::AccessibilityClient& client, const AXWindowElementLocator& locator, WindowIdentity identity) {
  using Classification = WindowOcclusionClassification;
  const auto element = locator.locateWindowElement(identity);
  if (!element) return Classification::unavailable{element.error()};
  const auto role = readRoleText(client, *element, "AXRole", AccessibilityAttribute::role, identity);
  if (!role) return Classification::unavailable{role.error()};
  if (!*role) return Classification::unknown{};
  // Only a window has a subrole worth reading.
  if (**role != "AXWindow") return Classification::ofRole(**role, {});
  const auto subrole = readRoleText(client, *element, "AXSubrole", AccessibilityAttribute::subrole, identity);
  if (!subrole) return Classification::unavailable{subrole.error()};
  if (!*subrole) return Classification::unknown{};
  return Classification::ofRole(**role, **subrole);
}

}  // namespace wayfern
