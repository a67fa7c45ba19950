#pragma once
// ModifierKeySource: the modifier keys held anywhere in the session, as one flag word, and a listen-only
// tap that reports each change of that word. It looks at modifier keys alone: other keys never reach
// it and nothing is ever held back or altered.
//
// The flag word has one device bit per key and one bit per modifier, set while either of its keys is
// down. A tap starts disabled; its handler runs on the main context, and a tap the system turned off
// reports that once through the handler. Destroying a tap ends its deliveries.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include "foundation/text/case_name.hpp"

namespace platform {

namespace modifier_flag {
inline constexpr std::uint64_t leftControl = 0x01;
inline constexpr std::uint64_t leftShift = 0x02;
inline constexpr std::uint64_t rightShift = 0x04;
inline constexpr std::uint64_t leftCommand = 0x08;
inline constexpr std::uint64_t rightCommand = 0x10;
inline constexpr std::uint64_t leftOption = 0x20;
inline constexpr std::uint64_t rightOption = 0x40;
inline constexpr std::uint64_t rightControl = 0x2000;
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
}  // namespace modifier_flag

// Option is Alt and Command is Super on these keyboards.
FOUNDATION_NAMED_ENUM(ModifierKey, leftShift, rightShift, leftControl, rightControl, leftOption, rightOption,
                      leftCommand, rightCommand);

// The key's device bit together with its modifier's bit.
std::uint64_t modifierFlagsOf(ModifierKey key);

struct ModifierKeyTapEvent {
  enum class Kind { flagsChanged, disabledByTimeout, disabledByUserInput };
  Kind kind = Kind::flagsChanged;
  std::uint64_t flags = 0;  // the word after the change
  friend bool operator==(const ModifierKeyTapEvent&, const ModifierKeyTapEvent&) = default;
};

FOUNDATION_NAMED_ENUM(ModifierKeyTapFailure,
  unavailable,          // the session gives no key events to listen to
  deliveryUnavailable   // the events cannot be brought to the main context
);

class ModifierKeyTap {
 public:
  virtual ~ModifierKeyTap() = default;
  // Starts (or resumes) deliveries; true when the tap now reports itself enabled.
  virtual bool enable() = 0;
  virtual bool isEnabled() const = 0;
};

using ModifierKeyTapHandler = std::function<void(const ModifierKeyTapEvent&)>;

class ModifierKeySource {
 public:
  virtual ~ModifierKeySource() = default;
  // The word of every keyboard of the session together, now.
  virtual std::uint64_t combinedFlags() = 0;
  virtual std::expected<std::unique_ptr<ModifierKeyTap>, ModifierKeyTapFailure> createTap(ModifierKeyTapHandler handler) = 0;
};

}  // namespace platform
