#pragma once
// The path name of an accessibility element inside one window: a root ("0" the window, "m" the owning
// application's menu bar) and up to 64 child positions, written "0/3/1".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

class ComputerAccessibilityElementID {
 public:
  enum class Root { window, menuBar };
  static constexpr std::size_t kMaximumChildIndexCount = 64;

  // The text form only: every piece decimal without sign or leading zeros, nothing empty.
  static std::optional<ComputerAccessibilityElementID> parse(std::string_view rawValue);
  ComputerAccessibilityElementID(Root root, std::vector<std::int64_t> childIndices);

  const std::string& rawValue() const { return rawValue_; }
  Root root() const { return root_; }
  const std::vector<std::int64_t>& childIndices() const { return childIndices_; }

  friend bool operator==(const ComputerAccessibilityElementID& a, const ComputerAccessibilityElementID& b) {
    return a.rawValue_ == b.rawValue_;
  }
  friend auto operator<=>(const ComputerAccessibilityElementID& a, const ComputerAccessibilityElementID& b) {
    return a.rawValue_ <=> b.rawValue_;
  }

 private:
  ComputerAccessibilityElementID(std::string rawValue, Root root, std::vector<std::int64_t> childIndices)
      : rawValue_(std::move(rawValue)), root_(root), childIndices_(std::move(childIndices)) {}

  std::string rawValue_;
  Root root_;
  std::vector<std::int64_t> childIndices_;
};

std::optional<ComputerAccessibilityElementID::Root> elementIDRootFromRawValue(std::string_view text);
std::string_view rawValue(ComputerAccessibilityElementID::Root root);

}  // namespace wayfern
