// A view tree wrapped in a localized view under the test's own display, following a presentation model
// over the real settings handle and store of a settings file in a temporary data home.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/home_settings/settings_adapters/wayfern_global_shortcut_names.hpp"
#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"
#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
// Themes go nowhere: no window of the test follows them.
class UnthemedAppearance final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme) override {}
};

// The system prefers English; nothing changes it.
class EnglishSystemLocale final : public SystemLocale {
 public:
  std::vector<std::string> preferredLanguageIdentifiers() const override { return {"en_US"}; }
  void observeChanges(std::function<void()>) override {}
};

class WayfernLocalizedViewTest : public ::testing::Test, protected testing::SettingsFileFixture {
 protected:
  WayfernLocalizedViewTest() {
    gtk_init();
    auto store = std::make_shared<MacOSWayfernSettingsStore>(storeIo_.get_executor(), SettingsFile(settingsPath()),
                                                             std::make_shared<ConversationHistoryDeletedThreads>());
    settings_ = WayfernSettingsPresentationModel::create(
        io_.get_executor(), WayfernSettingsAccess::available(WayfernSettingsHandle::create(io_.get_executor(), store)),
        std::make_shared<UnthemedAppearance>(), std::make_shared<EnglishSystemLocale>());
    settings_->start();
  }

  // Runs the settings' contexts until idle, then the main loop until `done`.
  bool settleUntil(const std::function<bool()>& done) {
    for (;;) {
      io_.restart();
      storeIo_.restart();
      if (io_.poll() + storeIo_.poll() == 0) break;
    }
    return platform::testing::runMainLoopUntil(done, kWaitLimit);
  }
  void selectLanguage(WayfernLanguagePreference preference) {
    auto done = boost::asio::co_spawn(io_, settings_->selectLanguagePreference(preference), boost::asio::use_future);
    settleUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    done.get();
  }

  boost::asio::io_context storeIo_;
  boost::asio::io_context io_;
  std::shared_ptr<WayfernSettingsPresentationModel> settings_;
};

TEST_F(WayfernLocalizedViewTest, TheTreeFollowsTheLanguageAndReadsRightToLeftOnlyInArabicAndHebrew) {
  // The settings picker's rows: a number leading each shortcut's name.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  GtkWidget* nested = nullptr;
  GtkWidget* label = nullptr;
  int number = 0;
  for (const auto shortcut : kAllWayfernGlobalShortcuts) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_box_append(GTK_BOX(row), gtk_label_new(std::to_string(++number).c_str()));
    label = gtk_label_new(std::string(displayName(shortcut).defaultValue).c_str());
    gtk_widget_set_hexpand(label, TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_append(GTK_BOX(row), label);
    gtk_box_append(GTK_BOX(box), row);
    nested = row;
  }
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 420, 120);
  GtkWidget* outside = gtk_label_new("Outside");
  g_object_ref_sink(outside);

  const auto view = WayfernLocalizedView::create(settings_, io_.get_executor(), box);
  gtk_widget_set_margin_start(box, 16);
  gtk_widget_set_margin_top(box, 16);
  gtk_window_set_child(GTK_WINDOW(window), view->widget());
  gtk_window_present(GTK_WINDOW(window));
  ASSERT_TRUE(settleUntil([&] { return view->localization().has_value(); }));
  EXPECT_EQ(view->localization()->localeIdentifier, "en");
  EXPECT_EQ(gtk_widget_get_direction(label), GTK_TEXT_DIR_LTR);
  EXPECT_EQ(wayfernLanguagePreference(label), WayfernLanguagePreference::followSystem);

  const struct {
    WayfernLanguagePreference preference;
    const char* locale;
    GtkTextDirection direction;
  } steps[] = {
      {WayfernLanguagePreference::hebrew, "he", GTK_TEXT_DIR_RTL},
      {WayfernLanguagePreference::english, "en", GTK_TEXT_DIR_LTR},
      {WayfernLanguagePreference::arabic, "ar", GTK_TEXT_DIR_RTL},
      {WayfernLanguagePreference::japanese, "ja", GTK_TEXT_DIR_LTR},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.locale);
    selectLanguage(step.preference);
    ASSERT_TRUE(settleUntil([&] { return wayfernLocaleIdentifier(label) == step.locale; }));
    EXPECT_EQ(wayfernLanguagePreference(label), step.preference);
    for (GtkWidget* widget : {box, nested, label}) EXPECT_EQ(gtk_widget_get_direction(widget), step.direction);
    // Drawn in its new direction before the picture is taken.
    bool drawn = false;
    g_timeout_add(300, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &drawn);
    platform::testing::runMainLoopUntil([&] { return drawn; });
    platform::testing::saveWidgetPicture(window, std::string("localized-view-") + step.locale + ".png");
  }

  // A widget outside any localized view.
  EXPECT_EQ(wayfernLanguagePreference(outside), WayfernLanguagePreference::followSystem);
  EXPECT_FALSE(wayfernLocaleIdentifier(outside));
  g_object_unref(outside);
  gtk_window_destroy(GTK_WINDOW(window));
}

}  // namespace
}  // namespace wayfern
