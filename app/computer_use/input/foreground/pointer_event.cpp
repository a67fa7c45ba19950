#include "app/computer_use/input/foreground/pointer_event.hpp"

namespace wayfern {

std::optional<MacOSComputerPointerEventType> releaseTypeOf(MacOSComputerPointerEventType type) {
  using Type = MacOSComputerPointerEventType;
  switch (type) {
    case Type::leftMouseDown: return Type::leftMouseUp;
    case Type::rightMouseDown: return Type::rightMouseUp;
    case Type::otherMouseDown: return Type::otherMouseUp;
    default: return std::nullopt;
  }
}

}  // namespace wayfern
