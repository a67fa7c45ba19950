#include "app/computer_use/request_model/computer_accessibility_action_name.hpp"

#include <algorithm>

namespace wayfern {
namespace {

constexpr std::string_view kNativePrefix = "AX";

bool isUpper(char byte) { return byte >= 'A' && byte <= 'Z'; }
bool isLower(char byte) { return byte >= 'a' && byte <= 'z'; }
bool isNameCharacter(char byte) { return isUpper(byte) || isLower(byte) || (byte >= '0' && byte <= '9') || byte == '_'; }

char toLower(char byte) { return isUpper(byte) ? static_cast<char>(byte - 'A' + 'a') : byte; }
char toUpper(char byte) { return isLower(byte) ? static_cast<char>(byte - 'a' + 'A') : byte; }

bool holdsOnlyNameCharacters(std::string_view text) { return std::all_of(text.begin(), text.end(), isNameCharacter); }

}  // namespace

std::optional<ComputerAccessibilityActionName> strippedAccessibilityPrefix(std::string_view nativeName) {
  using Name = ComputerAccessibilityActionName;
  if (nativeName.size() < Name::kMinimumNativeByteCount || nativeName.size() > Name::kMaximumNativeByteCount) {
    return std::nullopt;
  }
  if (!nativeName.starts_with(kNativePrefix) || !isUpper(nativeName[2])) return std::nullopt;
  const std::string_view rest = nativeName.substr(3);
  if (!holdsOnlyNameCharacters(rest)) return std::nullopt;

  std::string modelValue(1, toLower(nativeName[2]));
  modelValue += rest;
  return Name(std::move(modelValue), std::string(nativeName));
}

std::optional<ComputerAccessibilityActionName> ComputerAccessibilityActionName::parse(std::string_view name) {
  if (name.starts_with(kNativePrefix)) return strippedAccessibilityPrefix(name);
  if (name.empty()) return std::nullopt;

  std::string modelName(name);
  modelName[0] = toLower(modelName[0]);
  if (modelName.size() > kMaximumModelByteCount || !isLower(modelName[0]) || !holdsOnlyNameCharacters(modelName)) {
    return std::nullopt;
  }
  std::string nativeName(kNativePrefix);
  nativeName += toUpper(modelName[0]);
  nativeName.append(modelName, 1);
  return strippedAccessibilityPrefix(nativeName);
}

}  // namespace wayfern
