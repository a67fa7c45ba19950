#include "platform/desktop/modifier_key_source.hpp"

namespace platform {

std::uint64_t modifierFlagsOf(ModifierKey key) {
  using namespace modifier_flag;
  switch (key) {
    case ModifierKey::leftShift: return leftShift | shift;
    case ModifierKey::rightShift: return rightShift | shift;
    case ModifierKey::leftControl: return leftControl | control;
    case ModifierKey::rightControl: return rightControl | control;
    case ModifierKey::leftOption: return leftOption | option;
    case ModifierKey::rightOption: return rightOption | option;
    case ModifierKey::leftCommand: return leftCommand | command;
    case ModifierKey::rightCommand: return rightCommand | command;
  }
  return 0;
}

}  // namespace platform
