#pragma once
// An accessibility action name in its two forms: the model's ("press", "showMenu") and the
// accessibility interface's ("AXPress", "AXShowMenu"). Both forms always correspond.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wayfern {

class ComputerAccessibilityActionName;

// Accepts only the native form: "AX", an upper-case ASCII letter, then ASCII letters, digits and
// "_", 3 to 128 bytes in all.
std::optional<ComputerAccessibilityActionName> strippedAccessibilityPrefix(std::string_view nativeName);

class ComputerAccessibilityActionName {
 public:
  static constexpr std::size_t kMinimumNativeByteCount = 3;
  static constexpr std::size_t kMaximumNativeByteCount = 128;
  // The native form adds "AX" in front of the model form.
  static constexpr std::size_t kMaximumModelByteCount = kMaximumNativeByteCount - 2;

  // Accepts either form. A name beginning with "AX" is read only as a native name ("AXpress" fails);
  // any other name is a model name, whose upper-case first letter is lowered ("Press" gives "press").
  static std::optional<ComputerAccessibilityActionName> parse(std::string_view name);

  const std::string& modelValue() const { return modelValue_; }
  const std::string& nativeValue() const { return nativeValue_; }

  friend bool operator==(const ComputerAccessibilityActionName&, const ComputerAccessibilityActionName&) = default;

 private:
  friend std::optional<ComputerAccessibilityActionName> strippedAccessibilityPrefix(std::string_view nativeName);
  ComputerAccessibilityActionName(std::string modelValue, std::string nativeValue)
      : modelValue_(std::move(modelValue)), nativeValue_(std::move(nativeValue)) {}

  std::string modelValue_;
  std::string nativeValue_;
};

}  // namespace wayfern
