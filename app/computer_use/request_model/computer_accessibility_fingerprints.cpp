#include "app/computer_use/request_model/computer_accessibility_fingerprints.hpp"

#include "foundation/crypto/sha256.hpp"

namespace wayfern {

ComputerAccessibilityElementSignature ComputerAccessibilityElementSignature::digest(std::span<const std::uint8_t> bytes) {
  return ComputerAccessibilityElementSignature(foundation::sha256Hex(bytes));
}

ComputerAccessibilityElementSignature ComputerAccessibilityElementSignature::digest(std::string_view bytes) {
  return ComputerAccessibilityElementSignature(foundation::sha256Hex(bytes));
}

ComputerAccessibilityContentRevision ComputerAccessibilityContentRevision::digesting(std::string_view text) {
  return ComputerAccessibilityContentRevision(foundation::sha256Hex(text));
}

std::optional<ComputerAccessibilityContentRevision> ComputerAccessibilityContentRevision::parse(std::string_view rawValue) {
  if (!foundation::isSha256Hex(rawValue)) return std::nullopt;
  return ComputerAccessibilityContentRevision(std::string(rawValue));
}

}  // namespace wayfern
