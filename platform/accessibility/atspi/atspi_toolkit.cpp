#include "platform/accessibility/atspi/atspi_toolkit.hpp"

#include <array>
#include <span>

#include "platform/accessibility/atspi/atspi_replies.hpp"

namespace platform {

namespace {

// The properties the client reads of each interface it asks all of.
constexpr std::array<std::string_view, 4> kAccessibleProperties{"Name", "Description", "Parent", "ChildCount"};
constexpr std::array<std::string_view, 2> kTextProperties{"CharacterCount", "CaretOffset"};
constexpr std::array<std::string_view, 3> kValueProperties{"CurrentValue", "MinimumValue", "MaximumValue"};

std::span<const std::string_view> propertiesOf(std::string_view interface) {
  if (interface == "org.a11y.atspi.Accessible") return kAccessibleProperties;
  if (interface == "org.a11y.atspi.Text") return kTextProperties;
  if (interface == "org.a11y.atspi.Value") return kValueProperties;
  return {};
}

bool takesGetAll(AtspiToolkit toolkit) { return toolkit != AtspiToolkit::qt && toolkit != AtspiToolkit::unknown; }

}  // namespace

AtspiToolkit atspiToolkitNamed(std::string_view name, std::string_view version) {
  if (name == "Qt") return AtspiToolkit::qt;
  if (version.starts_with("3.")) return AtspiToolkit::gtk3;
  if (version.starts_with("4.")) return AtspiToolkit::gtk4;
  return AtspiToolkit::other;
}

std::uint32_t windowCoordinatesOf(AtspiToolkit toolkit) {
  return toolkit == AtspiToolkit::qt ? kAtspiScreenCoordinates : kAtspiWindowCoordinates;
}

bool hasApplicationServer(AtspiToolkit toolkit) { return toolkit != AtspiToolkit::qt; }

void requestPropertiesOf(AtspiReplies& replies, AtspiToolkit toolkit, const AtspiObject& object,
                         std::string_view interface, std::chrono::milliseconds timeout) {
  if (takesGetAll(toolkit)) {
    replies.requestAllProperties(object, interface, timeout);
    return;
  }
  for (const auto name : propertiesOf(interface)) replies.requestProperty(object, interface, name, timeout);
}

}  // namespace platform
