// The home toolbar in a real window under a virtual display, over the real account service and its
// stand-in: each account case as a person sees it (screenshots in light and dark appearance with
// CT_SCREENSHOT_DIR set), the trailing inset in both directions, and a failed sign-in's sheet, whose copy
// another process reads back from the X clipboard.
#include "app/home/toolbar/home_window_actions.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "app/shared_ui/style/display_tests/testing/rendered_widget.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/home/account/testing/home_account_world.hpp"
#include "app/home_settings/system_services/settings_clipboard_writer_adapter.hpp"
#include "app/home/toolbar/home_sign_in_failure_sheet.hpp"
#include "app/conversation/update_buttons/wayfern_update_button.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/desktop/gtk/testing/clipboard_reading.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Content = HomeAccountAreaContent::Case;
using platform::testing::runMainLoopUntil;
using testing::SignInPerson;

// Lets the windows draw what they now hold.
void settle() {
  for (int i = 0; i < 30; ++i) g_main_context_iteration(nullptr, FALSE);
}

// With CT_SCREENSHOT_DIR set, the window as drawn into <dir>/<name>.png (to look at).
void saveScreenshot(GtkWidget* window, const std::string& name) {
  (void)testing::renderShownWidget(window, window, GdkRGBA{0, 0, 0, 0}, (name + ".png").c_str());
}

// Every label text inside `widget`, depth first.
void collectLabels(GtkWidget* widget, std::vector<std::string>& texts) {
  if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    collectLabels(child, texts);
  }
}
bool showsText(GtkWidget* widget, std::string_view text) {
  std::vector<std::string> texts;
  collectLabels(widget, texts);
  return std::ranges::find(texts, text) != texts.end();
}
GtkWidget* findButton(GtkWidget* widget) {
  if (GTK_IS_BUTTON(widget)) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = findButton(child)) return found;
  }
  return nullptr;
}

using platform::testing::readClipboardFromAnotherProcess;

class HomeWindowActionsDisplayTest : public ::testing::Test {
 protected:
  HomeWindowActionsDisplayTest() {
    gtk_init();
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }
  ~HomeWindowActionsDisplayTest() override {
    actions_.reset();
    if (window_) gtk_window_destroy(window_);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
    settle();
    // What the service's thread handed the main context before it stopped may hold the service, whose
    // keychain thread is joined as it goes: that work runs now, while this case still holds the service,
    // so that the service goes here and not inside a later case's main loop, where no wait may block.
    const auto service = std::move(service_);
    world_.stop();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  void show(const CorvaneAccountAccess& access, GtkWidget* updateButton = nullptr) {
    model_ = std::make_shared<HomeAccountActionModel>(access);
    actions_ = std::make_unique<HomeWindowActions>(HomeWindowActions::Dependencies{
        .accountModel = model_,
        .clipboardWriter = std::make_shared<SettingsClipboardWriterAdapter>(),
        .openSettings = [this] { ++settingsOpened_; },
        .presentBugReport = [this](const FailureFeedbackDraft& draft) { reports_.push_back(draft); },
        .updateButton = updateButton});
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 520, 64);
    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_hexpand(actions_->widget(), TRUE);
    gtk_box_append(GTK_BOX(top), actions_->widget());
    gtk_window_set_child(window_, top);
    gtk_window_present(window_);
    ASSERT_TRUE(runMainLoopUntil([this] { return gtk_widget_get_mapped(actions_->widget()); }));
  }
  void showComposed(SignInPerson person) {
    service_ = world_.compose(person);
    show(CorvaneAccountAccess{service_});
  }
  Content shownCase() const { return actions_->accountAreaContent().kind; }
  bool waitForCase(Content kind) {
    return runMainLoopUntil([&] { return shownCase() == kind; });
  }
  // The service finds no credential and signs the user out.
  void reachSignedOut() {
    foundation::spawnTask(world_.io(), [](std::shared_ptr<CorvaneAccountService> service) -> boost::asio::awaitable<void> {
      (void)co_await service->refresh();
    }(service_), "refresh");
    ASSERT_TRUE(waitForCase(Content::signIn));
  }
  void clickSignIn() {
    GtkWidget* button = findButton(actions_->accountArea());
    ASSERT_NE(button, nullptr);
    g_signal_emit_by_name(button, "clicked");
  }
  // The toolbar in light, then in dark appearance.
  void photograph(const std::string& name) {
    for (const bool dark : {false, true}) {
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
      settle();
      saveScreenshot(GTK_WIDGET(window_), "home_toolbar_" + name + (dark ? "_dark" : "_light"));
    }
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }

  // The names of the analytics events sent, each with "surface" "home".
  std::vector<std::string> homeEvents() const {
    std::vector<std::string> names;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      const auto* surface = findString(event.parameters, "surface");
      if (surface && *surface == "home") names.push_back(event.name);
    }
    return names;
  }

  testing::ScopedRecordingClient analytics_;
  testing::HomeAccountWorld world_;
  std::shared_ptr<CorvaneAccountService> service_;
  std::shared_ptr<HomeAccountActionModel> model_;
  std::unique_ptr<HomeWindowActions> actions_;
  GtkWindow* window_ = nullptr;
  int settingsOpened_ = 0;
  std::vector<FailureFeedbackDraft> reports_;
};

TEST_F(HomeWindowActionsDisplayTest, WithoutAnAccountServiceTheAccountIsShownUnavailable) {
  show(CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()});
  EXPECT_EQ(shownCase(), Content::unavailable);
  EXPECT_EQ(gtk_widget_get_margin_end(actions_->widget()), HomeWindowActions::kTrailingInset);
  g_signal_emit_by_name(actions_->settingsButton(), "clicked");
  EXPECT_EQ(settingsOpened_, 1);
  EXPECT_EQ(homeEvents(), std::vector<std::string>{"settings_open_clicked"});
  photograph("unavailable");
}

// The update model's driver, answered by the test: it shares the process with the model.
class OfferedUpdates final : public WayfernApplicationUpdating {
 public:
  void setEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
  void start() override { handler_({WayfernUpdateEvent::available{{"2.4", "240"}}}); }
  std::expected<void, WayfernUpdateFailure> installUpdate() override {
    ++installs;
    return {};
  }
  void send(const WayfernUpdateEvent& event) { handler_(event); }
  int installs = 0;

 private:
  EventHandler handler_;
};

TEST_F(HomeWindowActionsDisplayTest, TheUpdateButtonLeadsTheRowWhileAnUpdateIsAvailable) {
  auto updates = std::make_shared<OfferedUpdates>();
  auto model = WayfernUpdateModel::create(updates, [](const WayfernUpdateFailure&, std::string_view) {});
  GtkWidget* button =
      WayfernHomeUpdateButton::make(model, WayfernLanguage::english, WayfernLanguagePreference::followSystem);
  show(CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()}, button);
  EXPECT_FALSE(gtk_widget_get_visible(button)) << "idle: nothing to offer";
  model->start();
  settle();
  EXPECT_EQ(gtk_widget_get_first_child(actions_->widget()), button);
  EXPECT_TRUE(gtk_widget_get_mapped(button));
  EXPECT_TRUE(showsText(button, "Update"));
  photograph("update_available");
  g_signal_emit_by_name(button, "clicked");
  EXPECT_EQ(updates->installs, 1);
  updates->send({WayfernUpdateEvent::upToDate{}});
  settle();
  EXPECT_FALSE(gtk_widget_get_mapped(button));
  EXPECT_TRUE(gtk_widget_get_mapped(actions_->settingsButton()));
}

TEST_F(HomeWindowActionsDisplayTest, TheAccountIsAwaitedThenSignedOutOffersTheSignIn) {
  showComposed(SignInPerson::signsIn);
  EXPECT_EQ(shownCase(), Content::awaitingAccount);
  photograph("awaiting");
  reachSignedOut();
  EXPECT_TRUE(showsText(actions_->accountArea(), "Sign In"));
  photograph("sign_in");
}

// The row reads the home window's one language: Arabic and Hebrew have words of their own, a language
// without them is English; a change of language shows at once.
TEST_F(HomeWindowActionsDisplayTest, TheSignInReadsTheHomeWindowsLanguageAndFollowsAChangeAtOnce) {
  showComposed(SignInPerson::signsIn);
  reachSignedOut();
  struct Case {
    WayfernLanguage language;
    const char* signIn;
  };
  for (const Case c : {Case{WayfernLanguage::arabic, "تسجيل الدخول"}, Case{WayfernLanguage::hebrew, "התחברות"},
                       Case{WayfernLanguage::french, "Sign In"}, Case{WayfernLanguage::english, "Sign In"}}) {
    actions_->setLanguage(c.language);
    settle();
    EXPECT_TRUE(showsText(actions_->accountArea(), c.signIn)) << foundation::caseName(c.language);
  }
}

TEST_F(HomeWindowActionsDisplayTest, ASignInShowsItsProgressWithCancelAndTheCancelEndsIt) {
  showComposed(SignInPerson::walksAway);
  reachSignedOut();
  clickSignIn();
  ASSERT_TRUE(waitForCase(Content::signingIn));
  EXPECT_TRUE(showsText(actions_->accountArea(), "Signing in…"));
  EXPECT_TRUE(showsText(actions_->accountArea(), "Cancel"));
  photograph("signing_in");
  clickSignIn();  // the first button of the row is its cancel button
  ASSERT_TRUE(waitForCase(Content::signIn));
  EXPECT_EQ(actions_->signInFailureSheet(), nullptr);
  ASSERT_TRUE(runMainLoopUntil([this] { return homeEvents().size() == 3; }));
  EXPECT_EQ(homeEvents(), (std::vector<std::string>{"account_sign_in_clicked", "account_sign_in_cancel_clicked",
                                                     "account_sign_in_cancelled"}));
}

TEST_F(HomeWindowActionsDisplayTest, ASignedInAccountShowsItsName) {
  showComposed(SignInPerson::signsIn);
  reachSignedOut();
  clickSignIn();
  ASSERT_TRUE(waitForCase(Content::signedIn));
  const auto name = actions_->accountAreaContent().displayName;
  EXPECT_FALSE(name.empty());
  EXPECT_TRUE(showsText(actions_->accountArea(), name));
  photograph("signed_in");
}

TEST_F(HomeWindowActionsDisplayTest, InARightToLeftLayoutTheTrailingInsetIsWider) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  show(CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()});
  EXPECT_EQ(gtk_widget_get_margin_end(actions_->widget()), HomeWindowActions::kTrailingInsetRightToLeft);
  photograph("unavailable_rtl");
}

TEST_F(HomeWindowActionsDisplayTest, AFailedSignInsSheetCopiesTheDiagnosisToTheXClipboardAndOkClosesIt) {
  showComposed(SignInPerson::hasNoBrowser);
  reachSignedOut();
  clickSignIn();
  ASSERT_TRUE(runMainLoopUntil([this] { return actions_->signInFailureSheet() != nullptr; }));
  auto* sheet = actions_->signInFailureSheet();
  gtk_expander_set_expanded(GTK_EXPANDER(sheet->expander()), TRUE);
  settle();
  EXPECT_TRUE(sheet->model().diagnosticsExpanded());
  EXPECT_FALSE(gtk_widget_get_visible(sheet->copyFailedLabel()));
  saveScreenshot(GTK_WIDGET(sheet->window()), "home_sign_in_failure_sheet_light");

  g_signal_emit_by_name(sheet->copyButton(), "clicked");
  EXPECT_EQ(sheet->model().copyState(), HomeSignInFailureSheetModel::CopyState::copied);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(sheet->copyButton())), "Copied");
  const std::string copied = readClipboardFromAnotherProcess();
  EXPECT_EQ(copied, sheet->model().displayText());
  EXPECT_TRUE(copied.starts_with("The browser could not hand the sign-in back to the application.\n\n"
                                 "authentication / browserOpenFailed"))
      << copied;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  settle();
  saveScreenshot(GTK_WIDGET(sheet->window()), "home_sign_in_failure_sheet_dark");

  g_signal_emit_by_name(sheet->okButton(), "clicked");
  EXPECT_EQ(actions_->signInFailureSheet(), nullptr);
  EXPECT_EQ(model_->signInFailure(), std::nullopt);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(HomeWindowActionsDisplayTest, TheReportClosesTheSheetThenOpensTheProblemReportWithTheDiagnosis) {
  showComposed(SignInPerson::hasNoBrowser);
  reachSignedOut();
  clickSignIn();
  ASSERT_TRUE(runMainLoopUntil([this] { return actions_->signInFailureSheet() != nullptr; }));
  const std::string diagnosis = actions_->signInFailureSheet()->model().displayText();
  g_signal_emit_by_name(actions_->signInFailureSheet()->reportButton(), "clicked");
  EXPECT_EQ(actions_->signInFailureSheet(), nullptr);
  EXPECT_EQ(model_->signInFailure(), std::nullopt);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].category, "account");
  EXPECT_NE(reports_[0].details.find("Failure stage: login.corvane.home"), std::string::npos);
  EXPECT_NE(reports_[0].details.find(diagnosis.substr(0, diagnosis.find('\n'))), std::string::npos);
}

TEST_F(HomeWindowActionsDisplayTest, TheWindowManagersCloseDismissesTheSheet) {
  showComposed(SignInPerson::hasNoBrowser);
  reachSignedOut();
  clickSignIn();
  ASSERT_TRUE(runMainLoopUntil([this] { return actions_->signInFailureSheet() != nullptr; }));
  gtk_window_close(actions_->signInFailureSheet()->window());
  EXPECT_EQ(actions_->signInFailureSheet(), nullptr);
  EXPECT_EQ(model_->signInFailure(), std::nullopt);
  EXPECT_TRUE(reports_.empty());
}

// The sheet's key controller as the toolkit calls it for a key press.
bool pressKey(GtkWidget* widget, guint keyval) {
  GListModel* controllers = gtk_widget_observe_controllers(widget);
  gboolean handled = FALSE;
  for (guint index = 0; index < g_list_model_get_n_items(controllers); ++index) {
    auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, index));
    if (GTK_IS_EVENT_CONTROLLER_KEY(controller)) {
      g_signal_emit_by_name(controller, "key-pressed", keyval, 0u, GdkModifierType{}, &handled);
    }
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  return handled;
}

TEST_F(HomeWindowActionsDisplayTest, EscapeDismissesTheSheetWhoseDefaultIsOk) {
  showComposed(SignInPerson::hasNoBrowser);
  reachSignedOut();
  clickSignIn();
  ASSERT_TRUE(runMainLoopUntil([this] { return actions_->signInFailureSheet() != nullptr; }));
  auto* sheet = actions_->signInFailureSheet();
  EXPECT_EQ(gtk_window_get_default_widget(sheet->window()), sheet->okButton());
  EXPECT_FALSE(pressKey(GTK_WIDGET(sheet->window()), GDK_KEY_a));
  EXPECT_NE(actions_->signInFailureSheet(), nullptr);
  EXPECT_TRUE(pressKey(GTK_WIDGET(sheet->window()), GDK_KEY_Escape));
  EXPECT_EQ(actions_->signInFailureSheet(), nullptr);
  EXPECT_EQ(model_->signInFailure(), std::nullopt);
}

}  // namespace
}  // namespace wayfern
