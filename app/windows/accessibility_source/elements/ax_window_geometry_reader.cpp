#include "app/windows/accessibility_source/elements/ax_window_geometry_reader.hpp"

#include <string_view>

#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {
namespace {

// The attribute's payload of type T; a missing value counts as one of another type.
template <typename T>
std::expected<T, AccessibilityObservationFailure> readGeometryAttribute(platform::AccessibilityClient& client,
                                                                        const platform::AccessibilityElement& element,
                                                                        WindowIdentity identity, std::string_view name,
                                                                        AccessibilityAttribute attribute) {
  using Failure = AccessibilityObservationFailure;
  auto value = client.copyAttributeValue(element, name);
  if (!value) return std::unexpected(Failure::attributeRead{identity, attribute, axFailureCode(value.error())});
  const T* payload = value->as<T>();
  if (!payload) return std::unexpected(Failure::attributeValueInvalid{identity, attribute});
  return *payload;
}

}  // namespace

std::expected<GeometryPoint, AccessibilityObservationFailure> AXWindowGeometryReader::readPosition(
    const platform::AccessibilityElement& element, WindowIdentity identity) const {
  auto point = readGeometryAttribute<platform::DesktopPoint>(*client_, element, identity, "AXPosition",
                                                             AccessibilityAttribute::position);
  if (!point) return std::unexpected(std::move(point).error());
  return GeometryPoint{point->x, point->y};
}

std::expected<AXWindowSize, AccessibilityObservationFailure> AXWindowGeometryReader::readSize(
    const platform::AccessibilityElement& element, WindowIdentity identity) const {
  auto size = readGeometryAttribute<platform::AccessibilitySize>(*client_, element, identity, "AXSize",
                                                                 AccessibilityAttribute::size);
  if (!size) return std::unexpected(std::move(size).error());
  return AXWindowSize{size->width, size->height};
}

}  // namespace wayfern
