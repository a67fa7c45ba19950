#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"

#include <charconv>

namespace wayfern {

std::optional<ComputerAccessibilityElementID::Root> elementIDRootFromRawValue(std::string_view text) {
  if (text == "0") return ComputerAccessibilityElementID::Root::window;
  if (text == "m") return ComputerAccessibilityElementID::Root::menuBar;
  return std::nullopt;
}

std::string_view rawValue(ComputerAccessibilityElementID::Root root) {
  return root == ComputerAccessibilityElementID::Root::window ? "0" : "m";
}

namespace {

// Plain decimal: digits only, no leading zero except "0" itself, within 64 signed bits.
std::optional<std::int64_t> canonicalChildIndex(std::string_view piece) {
  if (piece.empty() || (piece.size() > 1 && piece.front() == '0')) return std::nullopt;
  for (const char character : piece) {
    if (character < '0' || character > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ComputerAccessibilityElementID> ComputerAccessibilityElementID::parse(std::string_view text) {
  const std::size_t firstSlash = text.find('/');
  const auto root = elementIDRootFromRawValue(text.substr(0, firstSlash));
  if (!root) return std::nullopt;
  std::vector<std::int64_t> indices;
  std::size_t position = firstSlash;
  while (position != std::string_view::npos) {
    if (indices.size() == kMaximumChildIndexCount) return std::nullopt;
    const std::size_t next = text.find('/', position + 1);
    const auto index = canonicalChildIndex(text.substr(position + 1, next == std::string_view::npos ? std::string_view::npos : next - position - 1));
    if (!index) return std::nullopt;
    indices.push_back(*index);
    position = next;
  }
  return ComputerAccessibilityElementID(std::string(text), *root, std::move(indices));
}

ComputerAccessibilityElementID::ComputerAccessibilityElementID(Root root, std::vector<std::int64_t> childIndices)
    : rawValue_(wayfern::rawValue(root)), root_(root), childIndices_(std::move(childIndices)) {
  for (const auto index : childIndices_) {
    rawValue_ += '/';
    rawValue_ += std::to_string(index);
  }
}

}  // namespace wayfern
