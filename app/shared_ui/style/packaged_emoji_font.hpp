#pragma once
// The colour emoji font the package carries, registered for this process, so that the native views draw
// emoji in colour on desktops that have no emoji font of their own. The conversation page loads its own
// copy through its scheme (the web process does not see this process's fonts).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_ui/style/font_backend.hpp"

namespace wayfern {

struct PackagedEmojiFont {
  static constexpr std::string_view fileName = "NotoColorEmoji.ttf";
  static constexpr std::string_view family = "Noto Color Emoji";

  // Registers the package's file; what went wrong when it could not be.
  static std::optional<std::string> registerFrom(const std::filesystem::path& resourceDirectory, FontBackend& backend);
  // The outcome for this process: registered once, on first use from any thread, after the interface
  // fonts (whose verification reads every file registered before them).
  static const std::optional<std::string>& sharedFailure();
};

}  // namespace wayfern
