// The personal instructions section in a real window under a virtual display, over the real handle and
// real files in a temporary agent home, typed into and clicked by X input: what each state shows, an
// edit saved with Control-S, the confirmation before a reload throws edits away, the override file,
// the help link; pictures in light, dark and right to left.
#include "app/settings_window/instructions/settings_instructions_view.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/instructions/testing/settings_instructions_test_handle.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;
using testing::settingsClick;
using testing::settingsFindLabel;
using testing::settingsRunFor;
using testing::settingsRunUntil;
using testing::settingsShow;

bool instructionsDark() { return std::getenv("GTK_THEME") != nullptr; }
std::string instructionsPicture(const std::string& name) { return name + (instructionsDark() ? "-dark.png" : "-light.png"); }

// X input to whatever has the keyboard focus of the display.
void instructionsKeys(const std::string& arguments) {
  const std::string command = "/usr/bin/xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  settingsRunFor(std::chrono::milliseconds(150));
}

bool visible(GtkWidget* widget) { return gtk_widget_get_visible(widget) && gtk_widget_get_mapped(widget); }

class SettingsInstructionsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gtk_init();
    SettingsStyleSheet::apply();
    fs::create_directories(home());
  }
  void TearDown() override {
    view_.reset();
    if (window_) gtk_window_destroy(window_);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
  }

  fs::path home() const { return directory_.path() / "home"; }
  fs::path instructionsFile() const { return home() / "AGENTS.md"; }

  void open(WayfernLanguage language = WayfernLanguage::english) {
    view_ = std::make_unique<SettingsInstructionsView>(section_, language);
    scroll_ = std::make_unique<SettingsDetailScrollView>();
    gtk_widget_add_css_class(scroll_->widget(), "settings-canvas");
    scroll_->append(view_->widget());
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 720, 520);
    gtk_window_set_child(window_, scroll_->widget());
    settingsShow(window_);
  }
  // Reads the file as the memory page does when it is shown.
  void load() {
    auto done = foundation::testing::futureOfAwaitable(GLibMainContextExecutor{}, handle_->reload(false));
    ASSERT_TRUE(settingsRunUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    settingsRunFor(std::chrono::milliseconds(100));
  }
  // Focuses the editor by a click at its centre and puts the cursor at the end of its text.
  void focusEditorAtEnd() {
    settingsClick(view_->editor());
    instructionsKeys("key ctrl+End");
  }

  foundation::testing::TemporaryDirectory directory_;
  foundation::BlockingExecutor blocking_;
  std::vector<std::string> opened_;
  std::shared_ptr<AgentPersonalizationInstructionsHandle> handle_ = testing::settingsInstructionsTestHandle(blocking_, home());
  std::shared_ptr<SettingsInstructionsSection> section_ = std::make_shared<SettingsInstructionsSection>(
      handle_, GLibMainContextExecutor{}, [this](const std::string& url) { opened_.push_back(url); }, "https://docs.test");
  std::unique_ptr<SettingsInstructionsView> view_;
  std::unique_ptr<SettingsDetailScrollView> scroll_;
  GtkWindow* window_ = nullptr;
};

TEST_F(SettingsInstructionsViewTest, TheEditorShowsOnceReadAndAnEditIsSavedWithControlS) {
  writeTestFile(instructionsFile(), "Be brief.");
  open();
  EXPECT_FALSE(visible(view_->editorField())) << "not read yet";
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->saveButton()));
  EXPECT_FALSE(visible(view_->failureRow()));
  EXPECT_NE(settingsFindLabel(view_->widget(), "Personal Instructions"), nullptr);

  load();
  ASSERT_TRUE(visible(view_->editorField()));
  EXPECT_EQ(testing::settingsBounds(view_->editorField(), view_->editorField()).size.height, 220) << "outline included";
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->saveButton())) << "nothing to save";
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), instructionsPicture("settings-instructions-loaded"));

  focusEditorAtEnd();
  instructionsKeys("type --delay 20 ' Cite sources.'");
  EXPECT_EQ(handle_->draft(), "Be brief. Cite sources.") << "every keystroke reaches the draft";
  EXPECT_TRUE(gtk_widget_get_sensitive(view_->saveButton()));

  instructionsKeys("key ctrl+s");
  ASSERT_TRUE(settingsRunUntil([&] { return visible(view_->savedNote()); }));
  EXPECT_EQ(readTestFile(instructionsFile()), "Be brief. Cite sources.");
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->saveButton()));
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), instructionsPicture("settings-instructions-saved"));

  // One more character hides the note; Control-S while Save is disabled does nothing.
  instructionsKeys("type x");
  EXPECT_FALSE(visible(view_->savedNote()));
  instructionsKeys("key BackSpace");
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->saveButton()));
  writeTestFile(instructionsFile(), "Changed elsewhere.");
  instructionsKeys("key ctrl+s");
  settingsRunFor(std::chrono::milliseconds(200));
  EXPECT_EQ(readTestFile(instructionsFile()), "Changed elsewhere.");
  EXPECT_FALSE(visible(view_->failureRow()));
}

TEST_F(SettingsInstructionsViewTest, ReloadAsksBeforeThrowingEditsAwayAndCancelKeepsThem) {
  writeTestFile(instructionsFile(), "Original.");
  open();
  load();
  focusEditorAtEnd();
  instructionsKeys("type --delay 20 ' Mine.'");
  // Another program changes the file: the save is refused as a conflict, with Reload beside it.
  writeTestFile(instructionsFile(), "Theirs.");
  settingsClick(view_->saveButton());
  ASSERT_TRUE(settingsRunUntil([&] { return visible(view_->failureRow()); }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view_->failureMessage())),
               "The file changed outside the settings. Reload to see its current text.");
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->saveButton())) << "a conflict is reloaded first";
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), instructionsPicture("settings-instructions-conflict"));

  settingsClick(view_->reloadButton());
  ASSERT_TRUE(settingsRunUntil([&] { return view_->discardConfirmation() != nullptr; }));
  GtkWindow* alert = view_->discardConfirmation()->window();
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(alert)); }));
  settingsRunFor(std::chrono::milliseconds(150));
  EXPECT_EQ(gtk_window_get_transient_for(alert), window_);
  EXPECT_NE(settingsFindLabel(GTK_WIDGET(alert), "Discard your changes?"), nullptr);
  platform::testing::saveWidgetPicture(GTK_WIDGET(alert), instructionsPicture("settings-instructions-discard"));

  settingsClick(view_->discardConfirmation()->cancelButton());
  ASSERT_TRUE(settingsRunUntil([&] { return view_->discardConfirmation() == nullptr; }));
  EXPECT_EQ(handle_->draft(), "Original. Mine.");
  EXPECT_TRUE(visible(view_->failureRow())) << "the failure stays";

  settingsClick(view_->reloadButton());
  ASSERT_TRUE(settingsRunUntil([&] { return view_->discardConfirmation() != nullptr; }));
  alert = view_->discardConfirmation()->window();
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(alert)); }));
  settingsRunFor(std::chrono::milliseconds(150));
  settingsClick(view_->discardConfirmation()->confirmButton());
  ASSERT_TRUE(settingsRunUntil([&] { return !visible(view_->failureRow()) && handle_->draft() == "Theirs."; }));
  EXPECT_EQ(view_->discardConfirmation(), nullptr);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_->editor()));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  char* shown = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  EXPECT_STREQ(shown, "Theirs.") << "the editor shows the file's text";
  g_free(shown);
}

TEST_F(SettingsInstructionsViewTest, AnOverrideFileShowsOnlyItsMessageWithReloadAndNoEditor) {
  writeTestFile(instructionsFile(), "Mine.");
  writeTestFile(home() / "AGENTS.override.md", "Theirs.");
  open();
  load();
  EXPECT_FALSE(visible(view_->editorField()));
  ASSERT_TRUE(visible(view_->failureRow()));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view_->failureMessage())),
               "AGENTS.override.md takes the place of these instructions. Remove it to edit them here.");
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), instructionsPicture("settings-instructions-overridden"));

  // Without unsaved edits Reload reads again at once; the file still overrides.
  fs::remove(home() / "AGENTS.override.md");
  settingsClick(view_->reloadButton());
  ASSERT_TRUE(settingsRunUntil([&] { return visible(view_->editorField()); }));
  EXPECT_EQ(view_->discardConfirmation(), nullptr);
  EXPECT_FALSE(visible(view_->failureRow()));
}

TEST_F(SettingsInstructionsViewTest, TheHelpLinkOpensTheInstructionFilesPage) {
  open();
  settingsClick(view_->helpLink());
  ASSERT_TRUE(settingsRunUntil([&] { return !opened_.empty(); }));
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://docs.test/vaded/guides/agents-md/"}));
}

TEST_F(SettingsInstructionsViewTest, RightToLeftTheTitleStartsAtTheRightAndSaveSitsAtTheLeft) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  writeTestFile(instructionsFile(), "كن موجزًا.");
  open(WayfernLanguage::arabic);
  load();
  GtkWidget* title = settingsFindLabel(view_->widget(), "التعليمات الشخصية");
  ASSERT_NE(title, nullptr);
  const graphene_rect_t titleBox = testing::settingsBounds(title, view_->widget());
  const graphene_rect_t saveBox = testing::settingsBounds(view_->saveButton(), view_->widget());
  EXPECT_GT(titleBox.origin.x, saveBox.origin.x);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), instructionsPicture("settings-instructions-arabic"));
}

}  // namespace
}  // namespace wayfern
