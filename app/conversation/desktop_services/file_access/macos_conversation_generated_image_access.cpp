#include "app/conversation/desktop_services/file_access/macos_conversation_generated_image_access.hpp"

#include "app/conversation/desktop_services/file_access/conversation_file_access_url.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using GeneratedImageFailure = MacOSConversationGeneratedImageAccessFailure;

constexpr std::string_view kGeneratedImagePrefix = "imagegen-";
constexpr std::string_view kGeneratedImageSuffix = ".png";
constexpr std::string_view kPNGSignature = "\x89PNG\r\n\x1a\n";

GeneratedImageFailure generatedImageReadFailure(const foundation::FileReadFailure& failure) {
  using Kind = foundation::FileReadFailure::Kind;
  switch (failure.kind) {
    case Kind::notFound:
    case Kind::openFailed: return GeneratedImageFailure::fileUnavailable;
    case Kind::notRegularFile: return GeneratedImageFailure::fileIdentityMismatch;
    case Kind::tooLarge: return GeneratedImageFailure::fileTooLarge;
    case Kind::readFailed: return GeneratedImageFailure::fileReadFailed;
  }
  return GeneratedImageFailure::fileReadFailed;
}

}  // namespace

MacOSConversationGeneratedImageAccess::MacOSConversationGeneratedImageAccess(
    std::optional<std::filesystem::path> runtimeHome) {
  if (runtimeHome) outputDirectory_ = *runtimeHome / "generated_images";
}

bool MacOSConversationGeneratedImageAccess::isGeneratedImageFileName(std::string_view fileName) {
  if (!fileName.starts_with(kGeneratedImagePrefix) || !fileName.ends_with(kGeneratedImageSuffix)) return false;
  if (fileName.size() < kGeneratedImagePrefix.size() + kGeneratedImageSuffix.size()) return false;
  const std::string_view text = fileName.substr(
      kGeneratedImagePrefix.size(), fileName.size() - kGeneratedImagePrefix.size() - kGeneratedImageSuffix.size());
  const auto uuid = foundation::Uuid::parse(text);
  if (!uuid) return false;
  std::string canonical = uuid->text();
  for (char& character : canonical) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  // Version 4, RFC 4122 variant: "xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx".
  return canonical == text && text.size() == 36 && text[14] == '4' &&
         std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

std::expected<MacOSConversationGeneratedImageAccess::ResolvedImage, GeneratedImageFailure>
MacOSConversationGeneratedImageAccess::resolveImage(std::string_view fileName) const {
  if (!isGeneratedImageFileName(fileName)) return std::unexpected(GeneratedImageFailure::invalidFileName);
  if (!outputDirectory_) return std::unexpected(GeneratedImageFailure::vadedHome);
  const std::filesystem::path folder = standardizeConversationFilePath(outputDirectory_->string());
  std::error_code error;
  const auto resolvedFolder = std::filesystem::canonical(folder, error);
  if (error || resolvedFolder != folder) return std::unexpected(GeneratedImageFailure::directoryIdentityMismatch);
  ResolvedImage image{folder / std::string(fileName), {}};
  auto contents = foundation::readRegularFile(image.path, kMaximumImageBytes, foundation::SymbolicLinks::refuse);
  if (!contents) return std::unexpected(generatedImageReadFailure(contents.error()));
  if (contents->bytes.empty()) return std::unexpected(GeneratedImageFailure::fileTooLarge);
  if (static_cast<std::int64_t>(contents->bytes.size()) != static_cast<std::int64_t>(contents->status.st_size) ||
      !std::string_view(contents->bytes).starts_with(kPNGSignature)) {
    return std::unexpected(GeneratedImageFailure::invalidPNG);
  }
  image.bytes = std::move(contents->bytes);
  return image;
}

std::expected<ConversationSchemeResponse, GeneratedImageFailure> MacOSConversationGeneratedImageAccess::loadImage(
    std::string_view url) const {
  const auto fileName = conversationFileAccessURLComponent(url, kScheme, "media");
  if (!fileName) return std::unexpected(GeneratedImageFailure::invalidRequest);
  auto image = resolveImage(*fileName);
  if (!image) return std::unexpected(image.error());
  return ConversationSchemeResponse{"image/png", std::move(image->bytes)};
}

int MacOSConversationGeneratedImageAccess::errorCode(GeneratedImageFailure failure) {
  switch (failure) {
    case GeneratedImageFailure::vadedHome: return 1;
    case GeneratedImageFailure::invalidRequest: return 2;
    case GeneratedImageFailure::invalidFileName: return 3;
    case GeneratedImageFailure::directoryIdentityMismatch: return 4;
    case GeneratedImageFailure::fileUnavailable: return 5;
    case GeneratedImageFailure::fileIdentityMismatch: return 6;
    case GeneratedImageFailure::fileTooLarge: return 7;
    case GeneratedImageFailure::fileReadFailed: return 8;
    case GeneratedImageFailure::invalidPNG: return 9;
    case GeneratedImageFailure::finderApplicationUnavailable: return 10;
    case GeneratedImageFailure::finderActivationRejected: return 11;
    case GeneratedImageFailure::finderActivationTimedOut: return 12;
    case GeneratedImageFailure::finderActivationCancelled: return 13;
    case GeneratedImageFailure::wayfernActivationTimedOut: return 14;
  }
  return 2;
}

}  // namespace wayfern
