// The packaged emoji font registered for the process and drawn by GTK labels, on a desktop without an emoji
// font of its own: the test runs with a fontconfig configuration that rejects the system's copy.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shared_ui/style/freetype_font_backend.hpp"
#include "app/shared_ui/style/display_tests/testing/rendered_widget.hpp"
#include "app/shared_ui/style/packaged_emoji_font.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

constexpr const char* kEmojiText = "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89\xF0\x9F\x8C\xB2";  // grinning face, party popper, tree

GtkWidget* emojiLabel() {
  GtkWidget* label = gtk_label_new(kEmojiText);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_size_new_absolute(32 * PANGO_SCALE));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  return label;
}

// The share of pixels whose colour is far from grey: black-and-white glyphs and boxes have none.
double colouredShare(const testing::RenderedPixels& pixels) {
  int coloured = 0;
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint32_t rgb = pixels.rgb(x, y);
      const int red = static_cast<int>(rgb >> 16), green = static_cast<int>((rgb >> 8) & 0xFF),
                blue = static_cast<int>(rgb & 0xFF);
      if (std::max({red, green, blue}) - std::min({red, green, blue}) > 96) ++coloured;
    }
  }
  return static_cast<double>(coloured) / (pixels.width * pixels.height);
}

TEST(EmojiFontRenderTest, WithoutASystemEmojiFontEmojiDrawInColourOnceThePackagedFontIsRegistered) {
  ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run";
  const GdkRGBA white{1, 1, 1, 1};

  GtkWidget* before = gtk_window_new();
  GtkWidget* beforeLabel = emojiLabel();
  gtk_window_set_child(GTK_WINDOW(before), beforeLabel);
  const auto beforePixels = testing::renderShownWidget(before, beforeLabel, white, "emoji-before.png");
  for (const auto& name : testing::labelFaceNames(beforeLabel)) EXPECT_NE(name, "NotoColorEmoji");
  EXPECT_LT(colouredShare(beforePixels), 0.01);
  gtk_window_destroy(GTK_WINDOW(before));

  FreeTypeFontBackend backend;
  ASSERT_EQ(PackagedEmojiFont::registerFrom(foundation::testing::buildPath("CT_RESOURCE_FONTS"), backend), std::nullopt);
  GtkWidget* after = gtk_window_new();
  GtkWidget* afterLabel = emojiLabel();
  gtk_window_set_child(GTK_WINDOW(after), afterLabel);
  const auto afterPixels = testing::renderShownWidget(after, afterLabel, white, "emoji-after.png");
  const auto names = testing::labelFaceNames(afterLabel);
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) EXPECT_EQ(name, "NotoColorEmoji");
  EXPECT_GT(colouredShare(afterPixels), 0.1);
  gtk_window_destroy(GTK_WINDOW(after));
}

TEST(EmojiFontRenderTest, APackageWithoutTheFileSaysWhatToDo) {
  FreeTypeFontBackend backend;
  const auto missing = PackagedEmojiFont::registerFrom("/nonexistent", backend);
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, "the package has no emoji font (/nonexistent/NotoColorEmoji.ttf): reinstall the application");
}

}  // namespace
}  // namespace wayfern
