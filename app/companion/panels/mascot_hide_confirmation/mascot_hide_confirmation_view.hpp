#pragma once
// The hide confirmation's content, 420 x 356: the mascot's image (84 x 84), the title, the recovery text
// (wrapped, never cut), then Cancel and Hide Character side by side, equally wide, Hide Character in the
// inverted primary colours. Plain white behind it in the light scheme, the desktop's under-page colour
// in the dark one; its style sheet follows the theme on screen. Main thread.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/companion/panels/mascot_hide_confirmation/mascot_hide_confirmation_texts.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

// Where the images come from: `<imagesDirectory>/<name>.png` (or `.svg`) for a mascot appearance, and the
// brand icon's file when no appearance is named.
struct MascotHideConfirmationImages {
  std::filesystem::path imagesDirectory;
  std::filesystem::path brandIconFile;
};

struct MascotHideConfirmationView {
  std::optional<std::string> mascotImageName;
  MascotHideConfirmationTexts texts;
  std::function<void()> cancel;
  std::function<void()> confirm;
};

inline constexpr int kMascotHideConfirmationWidth = 420;
inline constexpr int kMascotHideConfirmationHeight = 356;

// The image file shown for `mascotImageName`; the brand icon without a name or without a file of it.
std::filesystem::path mascotHideConfirmationImageFile(const MascotHideConfirmationImages& images,
                                                      const std::optional<std::string>& mascotImageName);

// The content's widget; the buttons are named "cancel" and "confirm" (gtk_widget_get_name), the image "image".
GtkWidget* makeMascotHideConfirmationView(MascotHideConfirmationView view, const MascotHideConfirmationImages& images);

}  // namespace wayfern
