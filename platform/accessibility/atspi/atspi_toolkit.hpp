#pragma once
// What differs between the accessibility bridges of the toolkits an application is written with, as the
// client has to ask them: GTK 3 and GTK 4 read a text to its end with different end offsets (see
// atspi_object_reads.hpp), and Qt's bridge (Qt 5 and Qt 6) ends its application on a Properties.GetAll
// call (it reads a second argument GetAll does not have) and measures window coordinates wrongly (it
// moves a rectangle's top by its left edge and stretches it), so a Qt application's properties are
// asked one Get each, and its extents in screen coordinates: the extents of one application still
// subtract and intersect alike, and each is placed by its window's. Qt's bridge has no server of its
// own for actions (atspi_application_calls.hpp) and answers GetApplicationBusAddress, as every call it
// does not handle, as an unknown object, which would read as the application gone.
#include <chrono>
#include <cstdint>
#include <string_view>

namespace platform {

struct AtspiObject;
class AtspiReplies;

// `unknown` while the application has not said (it did not answer yet): asked as Qt is, which every
// bridge answers.
enum class AtspiToolkit { unknown, gtk3, gtk4, qt, other };

// The toolkit of an application whose org.a11y.atspi.Application says `name` (ToolkitName) and
// `version` (Version).
AtspiToolkit atspiToolkitNamed(std::string_view name, std::string_view version);

inline constexpr std::uint32_t kAtspiScreenCoordinates = 0;
inline constexpr std::uint32_t kAtspiWindowCoordinates = 1;

// The AT-SPI coordinate type the toolkit's window-relative extents are asked in.
std::uint32_t windowCoordinatesOf(AtspiToolkit toolkit);

// Whether the toolkit's application may offer a server of its own (GetApplicationBusAddress).
bool hasApplicationServer(AtspiToolkit toolkit);

// Asks ahead the properties of `interface` the client reads: in one GetAll call, or one Get each where
// the toolkit cannot take GetAll.
void requestPropertiesOf(AtspiReplies& replies, AtspiToolkit toolkit, const AtspiObject& object,
                         std::string_view interface, std::chrono::milliseconds timeout);

}  // namespace platform
