#include "app/conversation/desktop_services/paste/conversation_pasted_file_naming.hpp"

#include <sys/stat.h>

#include <array>
#include <utility>

#include <fmt/format.h>

#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

// Media types whose files pasted here are expected to carry, with the extension each usually has.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> knownMediaTypeExtensions{{
    {"image/png", "png"},        {"image/jpeg", "jpg"},        {"image/gif", "gif"},
    {"image/tiff", "tiff"},      {"image/webp", "webp"},       {"image/bmp", "bmp"},
    {"image/svg+xml", "svg"},    {"image/heic", "heic"},       {"application/pdf", "pdf"},
    {"application/zip", "zip"},  {"application/json", "json"}, {"text/plain", "txt"},
    {"text/html", "html"},       {"text/csv", "csv"},          {"text/markdown", "md"},
    {"audio/mpeg", "mp3"},       {"audio/wav", "wav"},         {"audio/mp4", "m4a"},
    {"video/mp4", "mp4"},        {"video/quicktime", "mov"},
}};

bool existsWithoutFollowing(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

std::optional<std::string> preferredExtensionOfMediaType(std::string_view mediaType) {
  for (const auto& [type, extension] : knownMediaTypeExtensions) {
    if (type == mediaType) return std::string(extension);
  }
  return std::nullopt;
}

std::optional<std::string> mediaTypeOfExtension(std::string_view extension) {
  const std::string lowered = foundation::text::lowercased(extension);
  if (lowered == "jpeg") return "image/jpeg";
  if (lowered == "tif") return "image/tiff";
  for (const auto& [type, known] : knownMediaTypeExtensions) {
    if (known == lowered) return std::string(type);
  }
  return std::nullopt;
}

std::string sanitizedPastedFileName(std::string_view name, std::optional<std::string_view> mediaType) {
  const auto slash = name.rfind('/');
  std::string cleaned(slash == std::string_view::npos ? name : name.substr(slash + 1));
  std::erase(cleaned, '\0');
  if (cleaned.empty() || cleaned == "." || cleaned == "..") cleaned = "Pasted File";
  if (mediaType && std::filesystem::path(cleaned).extension().empty()) {
    if (const auto extension = preferredExtensionOfMediaType(*mediaType)) cleaned += "." + *extension;
  }
  // A folder entry holds 255 bytes; the cut never splits a character.
  return std::string(foundation::text::prefixOfScalarsWithinUTF8Bytes(cleaned, pastedFileNameLargestByteCount));
}

std::expected<std::filesystem::path, ConversationAttachmentPasteFailure> uniqueDestinationURL(
    const std::filesystem::path& folder, std::string_view name) {
  const std::filesystem::path cleaned(sanitizedPastedFileName(name));
  if (!existsWithoutFollowing(folder / cleaned)) return folder / cleaned;
  const std::string base = cleaned.stem().string();
  const std::string extension = cleaned.extension().string();  // with its dot, or empty
  for (int suffix = 2; suffix <= pastedFileNameLargestSuffix; ++suffix) {
    const auto candidate = folder / fmt::format("{} ({}){}", base, suffix, extension);
    if (!existsWithoutFollowing(candidate)) return candidate;
  }
  return std::unexpected(ConversationAttachmentPasteFailure{ConversationAttachmentPasteFailure::Case::workspaceWriteFailed, 17});
}

}  // namespace wayfern
