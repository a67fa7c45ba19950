#pragma once
// The application's scenes: the home window, the standalone conversation window and the settings
// window, each a single window with its identifier, title and default size; and the layout direction
// every scene takes from the effective interface language.
#include <array>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"
#include "app/conversation/page_bridge/document/conversation_page_globals.hpp"

namespace wayfern {

struct SceneDescription {
  std::string_view identifier;  // opening it again brings its one window forward
  std::string_view titleKey;    // empty: the title is `title`, not localized
  std::string_view title;
  int defaultWidth;
  int defaultHeight;
};

inline constexpr SceneDescription kHomeScene{"home", "", "Corvane Talvo", 960, 875};
inline constexpr SceneDescription kConversationScene{"conversation", "Conversation", "", 1080, 620};
inline constexpr SceneDescription kSettingsScene{"settings", "Settings", "", 1024, 800};
inline constexpr std::array<SceneDescription, 3> kScenes{kHomeScene, kConversationScene, kSettingsScene};

// isRightToLeft (app/shared_values/text_direction.hpp): right to left for "ar" and "he".

}  // namespace wayfern
