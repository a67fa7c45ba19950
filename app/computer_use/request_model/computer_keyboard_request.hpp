#pragma once
// Keyboard input to another application's window: keys, shortcuts, repeated keys, typed and pasted
// text, decoded strictly from the model's arguments.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_input_decoding_failure.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// Window-local points, from the top-left corner of the window's frame.
struct ComputerPointerPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const ComputerPointerPoint&, const ComputerPointerPoint&) = default;
};

FOUNDATION_NAMED_ENUM(ComputerKeyboardDelivery, background, foreground)
FOUNDATION_NAMED_ENUM(ComputerKeyboardModifier, command, control, option, shift, function)
FOUNDATION_NAMED_ENUM(ComputerPasteFormat, text, md, html)

struct ComputerKeyboardAction {
  FOUNDATION_NAMED_NESTED_ENUM(Case, press, targetedPress, typeText, targetedText, paste);
  Case kind = Case::press;
  std::string key;                                 // press, targetedPress
  std::vector<ComputerKeyboardModifier> modifiers;  // press, targetedPress, in the given order
  std::int64_t count = 1;                          // press, targetedPress
  std::string text;                                // typeText, targetedText, paste
  ComputerPasteFormat format = ComputerPasteFormat::text;  // paste
  std::optional<ComputerPointerPoint> focus;       // clicked just before the input; always for the targeted cases
  friend bool operator==(const ComputerKeyboardAction&, const ComputerKeyboardAction&) = default;
};

struct ComputerKeyboardRequest {
  static constexpr std::size_t kMaximumActionCount = 16;
  static constexpr std::size_t kMaximumKeyCharacters = 32;
  static constexpr std::size_t kMaximumTextCharacters = 16384;
  static constexpr std::size_t kTextBudgetCharacters = 32768;  // typed and pasted text of one batch

  std::uint32_t windowID = 0;
  std::optional<ComputerKeyboardDelivery> delivery;  // absent: the default policy, background delivery
  std::vector<ComputerKeyboardAction> actions;
  // The computer program the request serves, set by its caller (never decoded): its background
  // leases stay with the program until it ends.
  std::optional<foundation::Uuid> programID = std::nullopt;

  static std::expected<ComputerKeyboardRequest, ComputerKeyboardRequestDecodingFailure> decode(
      const foundation::Json& arguments);
  friend bool operator==(const ComputerKeyboardRequest&, const ComputerKeyboardRequest&) = default;
};

}  // namespace wayfern
