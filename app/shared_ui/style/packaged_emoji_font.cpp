#include "app/shared_ui/style/packaged_emoji_font.hpp"

#include <system_error>

#include "app/shared_ui/style/figma_conversation_font_report.hpp"
#include "app/shared_ui/style/freetype_font_backend.hpp"
#include "platform/application_package.hpp"

namespace wayfern {

std::optional<std::string> PackagedEmojiFont::registerFrom(const std::filesystem::path& resourceDirectory,
                                                           FontBackend& backend) {
  const std::filesystem::path file = resourceDirectory / fileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    return "the package has no emoji font (" + file.string() + "): reinstall the application";
  }
  if (!backend.registerForProcess(file, family).succeeded) {
    return "the emoji font " + file.string() + " could not be registered: the file is damaged, reinstall the application";
  }
  return std::nullopt;
}

const std::optional<std::string>& PackagedEmojiFont::sharedFailure() {
  static const std::optional<std::string> failure = []() -> std::optional<std::string> {
    FigmaConversationFontPreparationReport::shared();
    auto package = platform::mainPackage();
    if (!package) return "the application package was not found: " + package.error().describe();
    FreeTypeFontBackend backend;
    return registerFrom(package->resourcesDirectory(), backend);
  }();
  return failure;
}

}  // namespace wayfern
