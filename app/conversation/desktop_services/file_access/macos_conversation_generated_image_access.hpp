#pragma once
// The "wayfern-generated-image" scheme of a conversation web view: a PNG the image-generation tool
// wrote into the runtime home's "generated_images" folder, at "wayfern-generated-image://media/
// imagegen-<lower-case version-4 UUID>.png". The folder's path must not pass through a symbolic link,
// the file is opened without following one, and it must be a regular file of 1 byte to 16 MiB that
// begins with the PNG signature. Main thread.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/conversation/desktop_services/file_access/conversation_scheme_response.hpp"
#include "app/conversation/attachment_values/macos_conversation_generated_image_access_failure.hpp"

namespace wayfern {

class MacOSConversationGeneratedImageAccess {
 public:
  static constexpr std::string_view kScheme = "wayfern-generated-image";
  static constexpr std::string_view kErrorDomain = "WayfernGeneratedImage";
  static constexpr std::size_t kMaximumImageBytes = 16'777'216;

  // `runtimeHome`: the agent runtime's home, or nothing when it could not be located (every request
  // then fails with `vadedHome`).
  explicit MacOSConversationGeneratedImageAccess(std::optional<std::filesystem::path> runtimeHome);

  static bool isGeneratedImageFileName(std::string_view fileName);
  struct ResolvedImage {
    std::filesystem::path path;
    std::string bytes;
  };
  std::expected<ResolvedImage, MacOSConversationGeneratedImageAccessFailure> resolveImage(
      std::string_view fileName) const;
  std::expected<ConversationSchemeResponse, MacOSConversationGeneratedImageAccessFailure> loadImage(
      std::string_view url) const;
  static int errorCode(MacOSConversationGeneratedImageAccessFailure failure);

 private:
  std::optional<std::filesystem::path> outputDirectory_;
};

}  // namespace wayfern
