#include "app/conversation/desktop_services/links/macos_conversation_link_download_destination_policy.hpp"

#include <optional>
#include <utility>

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kFallbackName = "download";

// The last component, trailing separators ignored; a name of separators only stays one.
std::string_view lastPathComponent(std::string_view name) {
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  if (name.size() <= 1) return name;
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Stem and extension at the last dot; a leading dot starts no extension.
std::pair<std::string_view, std::optional<std::string_view>> splitExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string_view trimmedDots(std::string_view text) {
  while (!text.empty() && text.front() == '.') text.remove_prefix(1);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string MacOSConversationLinkDownloadDestinationPolicy::fileName(std::string_view suggested) {
  const std::string wellFormed = foundation::text::replacingInvalidUTF8(lastPathComponent(suggested));
  std::string replaced;
  for (const char32_t scalar : foundation::text::scalars(wellFormed)) {
    if (scalar == U'/' || scalar == U':' || foundation::text::isControlOrFormat(scalar)) {
      replaced.push_back('_');
    } else {
      foundation::text::appendUTF8(replaced, scalar);
    }
  }
  const std::string_view trimmed = trimmedDots(foundation::text::trimmedWhiteSpace(replaced));
  if (trimmed.empty()) return std::string(kFallbackName);
  return limitedFileName(trimmed);
}

std::string MacOSConversationLinkDownloadDestinationPolicy::limitedFileName(std::string_view name) {
  if (name.size() <= kMaximumNameBytes) return std::string(name);
  const auto [stem, extension] = splitExtension(name);
  // An extension that leaves no room for a stem is cut with the rest of the name.
  if (!extension || extension->size() + 1 >= kMaximumNameBytes) {
    return prefixWithinUTF8ByteCount(name, static_cast<std::ptrdiff_t>(kMaximumNameBytes));
  }
  const auto budget = static_cast<std::ptrdiff_t>(kMaximumNameBytes - extension->size() - 1);
  return prefixWithinUTF8ByteCount(stem, budget) + "." + std::string(*extension);
}

std::string MacOSConversationLinkDownloadDestinationPolicy::prefixWithinUTF8ByteCount(std::string_view text,
                                                                                      std::ptrdiff_t budget) {
  if (budget <= 0) return std::string(kFallbackName);
  const std::string_view prefix =
      foundation::text::prefixOfGraphemesWithinUTF8Bytes(text, static_cast<std::size_t>(budget));
  return prefix.empty() ? std::string(kFallbackName) : std::string(prefix);
}

std::string MacOSConversationLinkDownloadDestinationPolicy::candidateFileName(std::string_view name, int attempt) {
  if (attempt == 0) return std::string(name);
  const auto [stem, extension] = splitExtension(name);
  std::string suffix = " (" + std::to_string(attempt) + ")";
  if (extension) suffix += "." + std::string(*extension);
  const auto budget = static_cast<std::ptrdiff_t>(kMaximumNameBytes) - static_cast<std::ptrdiff_t>(suffix.size());
  return prefixWithinUTF8ByteCount(stem, budget) + suffix;
}

}  // namespace wayfern
