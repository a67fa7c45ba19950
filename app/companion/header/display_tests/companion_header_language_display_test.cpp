// The companion header in a localized view that follows the settings (the real presentation model over
// the real store of a settings file in a temporary data home), beside an application whose desktop entry
// names it in Arabic, Hebrew and English: started in Arabic, then switched to Hebrew (the direction stays)
// and to English, the bar names the application in each language in turn, and the window's title follows.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "app/companion/header/companion_header_view.hpp"
#include "app/companion/hosts/testing/switch_controller_fixture.hpp"
#include "app/conversation/settings_notice/settings_notice_test_presentation.hpp"
#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace companion_header_language_display_tests {
namespace {

using namespace wayfern;
using namespace companion_hosts_tests;

class CompanionHeaderLanguageTest : public ::testing::Test,
                                    public SwitchControllerWorld,
                                    protected wayfern::testing::SettingsNoticeTestPresentation {
 protected:
  // The user's applications folder holds the editor's entry before GLib first reads where it is.
  static void SetUpTestSuite() {
    dataHome_ = new foundation::testing::TemporaryDirectory();
    foundation::testing::writeTestFile(dataHome_->path() / "applications" / "org.example.Editor.desktop",
                                       "[Desktop Entry]\nType=Application\nExec=/bin/true\nName=Editor\nName[ar]=المحرر\nName[he]=עורך\n");
    ::setenv("XDG_DATA_HOME", dataHome_->path().c_str(), 1);
  }
  static void TearDownTestSuite() { delete dataHome_; }

  ~CompanionHeaderLanguageTest() override {
    if (window_) gtk_window_destroy(GTK_WINDOW(window_));
    localized_.reset();
    header_.reset();
  }

  // Runs the settings' contexts until idle, then the main loop until `done`.
  bool settleUntil(const std::function<bool()>& done) {
    while (pollPresentation() > 0) {
    }
    return platform::testing::runMainLoopUntil([&] { return pollPresentation() == 0 && done(); });
  }
  void selectLanguage(WayfernLanguagePreference preference) {
    auto done = boost::asio::co_spawn(io_, settings_->selectLanguagePreference(preference), boost::asio::use_future);
    ASSERT_TRUE(settleUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    done.get();
  }
  std::string shownApplication() const { return gtk_label_get_text(GTK_LABEL(header_->applicationLabel())); }
  std::string windowTitle() const { return gtk_window_get_title(GTK_WINDOW(window_)); }

  static foundation::testing::TemporaryDirectory* dataHome_;
  std::shared_ptr<WayfernSettingsPresentationModel> settings_;
  std::unique_ptr<CompanionHeaderView> header_;
  std::shared_ptr<WayfernLocalizedView> localized_;
  GtkWidget* window_ = nullptr;
};

foundation::testing::TemporaryDirectory* CompanionHeaderLanguageTest::dataHome_ = nullptr;

TEST_F(CompanionHeaderLanguageTest, AfterEachSwitchOfLanguageTheBarNamesTheApplicationInTheNewOne) {
  gtk_init();
  settings_ = presentationOverFile();
  settings_->start();
  selectLanguage(WayfernLanguagePreference::arabic);
  open(std::make_shared<ScriptedConversationItem>(std::nullopt));
  // Captured as the companion opened, in the language the application started in.
  auto model = std::make_shared<CompanionHeaderModel>(CompanionHeaderModel::Inputs{
      "المحرر", *ConversationHistoryApplicationIdentifier::init("org.example.Editor"), io.get_executor(), nullptr, nullptr});
  header_ = std::make_unique<CompanionHeaderView>(CompanionHeaderView::Parts{model, nullptr, controller, nullptr});
  GtkWidget* tree = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(tree), header_->widget());
  localized_ = WayfernLocalizedView::create(settings_, io_.get_executor(), tree);
  window_ = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window_), 400, 60);
  gtk_window_set_child(GTK_WINDOW(window_), localized_->widget());
  gtk_window_present(GTK_WINDOW(window_));
  ASSERT_TRUE(settleUntil([&] { return wayfernLocaleIdentifier(header_->widget()) == "ar" && shownApplication() == "المحرر"; }))
      << shownApplication();
  EXPECT_EQ(windowTitle(), "المرافق لـالمحرر");

  selectLanguage(WayfernLanguagePreference::hebrew);
  ASSERT_TRUE(settleUntil([&] { return wayfernLocaleIdentifier(header_->widget()) == "he"; }));
  EXPECT_EQ(shownApplication(), "עורך") << "a switch that keeps the direction left the name as it was";

  selectLanguage(WayfernLanguagePreference::english);
  ASSERT_TRUE(settleUntil([&] { return wayfernLocaleIdentifier(header_->widget()) == "en"; }));
  EXPECT_EQ(shownApplication(), "Editor") << "the application keeps the name of the language it started in";
  EXPECT_EQ(windowTitle(), "Companion for Editor");
  platform::testing::saveWidgetPicture(window_, "companion-header-after-switch.png");
}

}  // namespace
}  // namespace companion_header_language_display_tests
