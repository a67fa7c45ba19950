#include "native_host/protocol/semantic_version.hpp"

#include <charconv>
#include <vector>

namespace native_host {
namespace {

// Every piece between separators, empty ones kept.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const auto end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentifierCharacter(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}
bool allDigits(std::string_view text) {
  for (const char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

bool validIdentifiers(std::string_view dotted, bool numericWithoutLeadingZero) {
  for (const auto identifier : split(dotted, '.')) {
    if (identifier.empty()) return false;
    for (const char c : identifier) {
      if (!isIdentifierCharacter(c)) return false;
    }
    if (numericWithoutLeadingZero && allDigits(identifier) && identifier.size() > 1 && identifier[0] == '0') return false;
  }
  return true;
}

std::optional<std::int64_t> numericIdentifier(std::string_view text) {
  if (text.empty() || !allDigits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SemanticVersion> parseSemanticVersion(std::string_view text) {
  const auto plus = text.find('+');
  const auto version = text.substr(0, plus);
  if (version.empty()) return std::nullopt;
  if (plus != std::string_view::npos && !validIdentifiers(text.substr(plus + 1), false)) return std::nullopt;
  const auto minus = version.find('-');
  if (minus != std::string_view::npos && !validIdentifiers(version.substr(minus + 1), true)) return std::nullopt;
  const auto core = split(version.substr(0, minus), '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = numericIdentifier(core[0]);
  const auto minor = numericIdentifier(core[1]);
  const auto patch = numericIdentifier(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  return SemanticVersion{*major, *minor, *patch};
}

}  // namespace native_host
