#include "app/conversation/desktop_services/file_access/conversation_file_access_url.hpp"

#include <filesystem>

#include "foundation/text/base64.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

int hexDigitValue(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '%') {
      decoded += text[index];
      continue;
    }
    if (index + 2 >= text.size()) return std::nullopt;
    const int high = hexDigitValue(text[index + 1]);
    const int low = hexDigitValue(text[index + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    index += 2;
  }
  return decoded;
}

}  // namespace

std::optional<std::string> conversationFileAccessURLComponent(std::string_view url, std::string_view scheme,
                                                              std::string_view host) {
  const std::string prefix = std::string(scheme) + "://" + std::string(host) + "/";
  if (!url.starts_with(prefix)) return std::nullopt;
  const std::string_view component = url.substr(prefix.size());
  if (component.empty() || component.find_first_of("/?#") != std::string_view::npos) return std::nullopt;
  auto decoded = percentDecoded(component);
  if (!decoded || decoded->empty() || decoded->find('/') != std::string::npos) return std::nullopt;
  return decoded;
}

std::optional<std::string> decodeConversationPathToken(std::string_view token, bool refuseDoubleSlash) {
  std::string standard(token);
  for (char& character : standard) {
    if (character == '-') character = '+';
    if (character == '_') character = '/';
  }
  while (standard.size() % 4 != 0) standard += '=';
  auto path = foundation::base64Decode(standard);
  if (!path || !foundation::text::isValidUTF8(*path) || !isConversationAbsolutePath(*path)) return std::nullopt;
  if (refuseDoubleSlash && path->starts_with("//")) return std::nullopt;
  return path;
}

bool isConversationAbsolutePath(std::string_view path) {
  return path.starts_with('/') && path.find('\0') == std::string_view::npos;
}

std::string standardizeConversationFilePath(std::string_view absolutePath) {
  std::string normal = std::filesystem::path(absolutePath).lexically_normal().string();
  while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
  // POSIX keeps a leading "//" apart; a standardised file path has one root.
  while (normal.starts_with("//")) normal.erase(0, 1);
  return normal;
}

}  // namespace wayfern
