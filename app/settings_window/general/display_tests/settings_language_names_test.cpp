// The language picker's list as a person sees it: every language's own name drawn with glyphs of a font
// the machine has, none as the empty boxes Pango draws for a character no font covers.
#include <algorithm>
#include <string>
#include <vector>

#include "app/settings_window/general/display_tests/general_page_fixture.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"

namespace wayfern {
namespace {

using testing::settingsClick;
using testing::settingsRunUntil;

void collectLabels(GtkWidget* widget, std::vector<GtkLabel*>& labels) {
  if (GTK_IS_LABEL(widget)) labels.push_back(GTK_LABEL(widget));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    collectLabels(child, labels);
  }
}

class LanguageNamesTest : public testing::GeneralPageFixture {};

TEST_F(LanguageNamesTest, EveryLanguageNameIsDrawnWithoutMissingGlyphs) {
  makeModels(installedLoginItems());
  showPage();
  ASSERT_TRUE(pageShows([&] { return page_->languagePicker() != nullptr; }));
  settingsClick(page_->languagePicker());
  GtkWidget* list = nullptr;
  ASSERT_TRUE(settingsRunUntil([&] {
    list = page_->languageList();
    return list && gtk_widget_get_mapped(list) && gtk_widget_get_height(list) > 0;
  }));
  std::vector<GtkLabel*> labels;
  collectLabels(list, labels);
  std::vector<std::string> names;
  for (GtkLabel* label : labels) {
    const std::string name = gtk_label_get_text(label);
    names.push_back(name);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(gtk_label_get_layout(label)), 0)
        << "\"" << name << "\" is drawn with boxes for characters no installed font has";
  }
  // Every language's own name is in the list: the one-word name of a language each script is written in.
  for (const char* name : {"English", "简体中文", "繁體中文", "日本語", "한국어", "ไทย", "हिन्दी", "العربية", "עברית"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  platform::testing::saveWidgetPicture(list, testing::generalPageDark() ? "settings-language-list-dark.png" : "settings-language-list-light.png");
}

}  // namespace
}  // namespace wayfern
