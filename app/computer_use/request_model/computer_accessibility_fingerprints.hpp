#pragma once
// Digests that fingerprint an element: its identifying facts (signature) and observed content
// (content revision), both 64 lowercase hexadecimal digits of a SHA-256.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wayfern {

class ComputerAccessibilityElementSignature {
 public:
  static ComputerAccessibilityElementSignature digest(std::span<const std::uint8_t> bytes);
  static ComputerAccessibilityElementSignature digest(std::string_view bytes);
  const std::string& rawValue() const { return rawValue_; }
  friend bool operator==(const ComputerAccessibilityElementSignature&, const ComputerAccessibilityElementSignature&) = default;

 private:
  explicit ComputerAccessibilityElementSignature(std::string rawValue) : rawValue_(std::move(rawValue)) {}
  std::string rawValue_;
};

class ComputerAccessibilityContentRevision {
 public:
  static ComputerAccessibilityContentRevision digesting(std::string_view text);
  // Exactly 64 of "0"-"9" and "a"-"f"; upper case is refused.
  static std::optional<ComputerAccessibilityContentRevision> parse(std::string_view rawValue);
  const std::string& rawValue() const { return rawValue_; }
  friend bool operator==(const ComputerAccessibilityContentRevision&, const ComputerAccessibilityContentRevision&) = default;

 private:
  explicit ComputerAccessibilityContentRevision(std::string rawValue) : rawValue_(std::move(rawValue)) {}
  std::string rawValue_;
};

}  // namespace wayfern
