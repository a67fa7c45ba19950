// The share view in a real window under a virtual display, clicked by X input: its copy states with a
// clipboard that accepts or refuses, and the display's real clipboard read by another program.
#include "app/home_settings/system_services/settings_clipboard_writer_adapter.hpp"
#include "app/settings_window/general/display_tests/general_page_fixture.hpp"
#include "app/settings_window/general/settings_general_style_sheet.hpp"
#include "platform/desktop/gtk/testing/clipboard_reading.hpp"

namespace wayfern {
namespace {

using testing::settingsClick;
using testing::settingsFindLabel;
using platform::testing::readClipboardFromAnotherProcess;
using testing::settingsRunUntil;


class ShareAppViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gtk_init();
    SettingsStyleSheet::apply();
    SettingsGeneralStyleSheet::apply();
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 640, 160);
  }
  void TearDown() override {
    gtk_window_destroy(window_);
    view_.reset();
  }
  void show(SettingsShareAppView::Actions actions, WayfernLanguage language = WayfernLanguage::english) {
    view_ = std::make_unique<SettingsShareAppView>(language, std::move(actions));
    GtkWidget* canvas = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_add_css_class(canvas, "settings-canvas");
    gtk_widget_set_margin_start(view_->widget(), 24);
    gtk_widget_set_margin_end(view_->widget(), 24);
    gtk_widget_set_margin_top(view_->widget(), 24);
    gtk_box_append(GTK_BOX(canvas), view_->widget());
    gtk_window_set_child(window_, canvas);
    testing::settingsShow(window_);
  }
  bool copyShows(const char* title) { return settingsFindLabel(view_->copyButton(), title) != nullptr; }
  void screenshot(const std::string& name) {
    testing::settingsRunFor(std::chrono::milliseconds(100));
    platform::testing::saveWidgetPicture(GTK_WIDGET(window_), name + (testing::generalPageDark() ? "-dark.png" : "-light.png"));
  }

  GtkWindow* window_ = nullptr;
  std::unique_ptr<SettingsShareAppView> view_;
  std::shared_ptr<testing::RecordingClipboard> clipboard_ = std::make_shared<testing::RecordingClipboard>();
  std::vector<std::string> shared_;
};

TEST_F(ShareAppViewTest, EveryCopyEndsCopiedOrFailedAndSharingChangesNeither) {
  show({clipboard_, [this](const std::string& text) { shared_.push_back(text); }});
  EXPECT_TRUE(copyShows("Copy"));
  EXPECT_FALSE(gtk_widget_get_visible(view_->failureLine()));
  struct Step {
    const char* name;
    bool refuses;       // the clipboard refuses the write
    bool share = false;  // Share is clicked instead of Copy
    bool copied;
    bool failed;
  };
  const Step steps[] = {
      {"a copy", false, false, true, false},
      {"a second copy keeps the checkmark", false, false, true, false},
      {"a refused copy after a success", true, false, false, true},
      {"sharing while the failure shows", false, true, false, true},
      {"a copy after a failure", false, false, true, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    clipboard_->refuses = step.refuses;
    settingsClick(step.share ? view_->shareButton() : view_->copyButton());
    EXPECT_EQ(view_->copied(), step.copied);
    EXPECT_EQ(view_->copyFailed(), step.failed);
    EXPECT_TRUE(copyShows(step.copied ? "Copied" : "Copy"));
    EXPECT_EQ(gtk_widget_get_visible(view_->failureLine()), step.failed);
    if (step.failed && !step.share) screenshot("settings-share-failed");
    if (step.copied && step.name == steps[0].name) screenshot("settings-share-copied");
  }
  EXPECT_EQ(settingsFindLabel(view_->failureLine(), "Couldn\u2019t copy the share text. Try again."), view_->failureLine());
  // What is copied and what is shared are the same text.
  ASSERT_EQ(shared_.size(), 1u);
  EXPECT_EQ(clipboard_->writes.size(), 4u);
  for (const auto& written : clipboard_->writes) EXPECT_EQ(written, shared_.front());
  EXPECT_EQ(shared_.front(), settingsShareText(WayfernLanguage::english));
}

TEST_F(ShareAppViewTest, CopyPutsTheShareTextOnTheDisplaysClipboard) {
  show({std::make_shared<SettingsClipboardWriterAdapter>(), {}});
  settingsClick(view_->copyButton());
  ASSERT_TRUE(view_->copied());
  EXPECT_EQ(readClipboardFromAnotherProcess(), settingsShareText(WayfernLanguage::english)) << "as another program reads it";
  // Without a way to share, Share cannot be pressed and says why.
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->shareButton()));
  EXPECT_NE(gtk_widget_get_tooltip_text(view_->shareButton()), nullptr);
}

TEST_F(ShareAppViewTest, TheTextIsInTheInterfaceLanguageRightToLeft) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  show({clipboard_, [this](const std::string& text) { shared_.push_back(text); }}, WayfernLanguage::arabic);
  settingsClick(view_->copyButton());
  ASSERT_EQ(clipboard_->writes.size(), 1u);
  EXPECT_EQ(clipboard_->writes.front(), settingsShareText(WayfernLanguage::arabic));
  EXPECT_TRUE(copyShows("تم النسخ"));
  screenshot("settings-share-arabic");
  gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
}

}  // namespace
}  // namespace wayfern
