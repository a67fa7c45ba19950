// The application model's mascot hide with the real hide confirmation on a desktop of the test's own
// (Xvfb, openbox) and the real visibility preference over a settings file: the question shows once however
// often the hide is asked for while it shows, and the person's press on Hide Character hides the mascot.
// clang-format off
// First: the preference fixture needs the settings access it declares.
#include "app/shell/model/app_model_user_actions.hpp"
// clang-format on

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "app/companion/panels/mascot_hide_confirmation/macos_mascot_hide_confirmation_presenter.hpp"
#include "app/home_settings/mascot_preferences/mascot_preferences_test_fixture.hpp"
#include "app/home_settings/settings_presentation/system_locale.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"

// clang-format off
// Last: Xlib's macros would break the headers above.
#include "app/companion/panels/mascot_overlay/display_tests/gtk_window_xid.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
// clang-format on

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class GrantedProbe final : public SystemPermissionProbe {
 public:
  SystemPermissionSnapshot read() override {
    return {SystemPermissionAuthorization::granted, SystemPermissionAuthorization::granted};
  }
};

class PlainAppearance final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme) override {}
};

// The mapped windows of this process.
int mappedWindows() {
  int count = 0;
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    auto* window = GTK_WIDGET(g_list_model_get_item(toplevels, index));
    if (gtk_widget_get_mapped(window)) ++count;
    g_object_unref(window);
  }
  return count;
}

GtkWidget* widgetNamed(GtkWidget* root, std::string_view name) {
  std::vector<GtkWidget*> pending{root};
  while (!pending.empty()) {
    GtkWidget* widget = pending.back();
    pending.pop_back();
    if (gtk_widget_get_name(widget) == name) return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
      pending.push_back(child);
    }
  }
  return nullptr;
}

class MascotHideRequestDisplayTest : public testing::MascotPreferencesFixture {
 protected:
  static void SetUpTestSuite() { testing::startOverlayDesktop(desktop_); }
  static void TearDownTestSuite() { testing::endOverlayDesktop(desktop_); }

  MascotHideRequestDisplayTest() {
    visibility_ = MascotVisibilityPreferenceModel::create(io_.get_executor(), settingsAccess(), {});
    visibility_->startObserving();
    actions_ = AppModelUserActions::create(
        {.permissions = &store_,
         .probe = &probe_,
         .openHomeWindow = {},
         .mascotVisibility = visibility_,
         .modelExecutor = io_.get_executor(),
         .settingsPresentation = WayfernSettingsPresentationModel::create(
             io_.get_executor(), WayfernSettingsAccess::unavailable({}), std::make_shared<PlainAppearance>(),
             std::make_shared<EnvironmentSystemLocale>(platform::Environment::of({}))),
         .mascotAppearance = std::nullopt,
         .monitoredShortcut = [] { return std::optional(WayfernGlobalShortcut::doubleShift); },
         .confirmMascotHide =
             [this](std::optional<WayfernGlobalShortcut> shortcut, std::optional<std::string> image,
                    WayfernLanguage language, std::function<void(bool)> answer) {
               ++questions_;
               presenter_.confirm(shortcut, std::move(image), language, std::move(answer));
             },
         .mainExecutor = io_.get_executor()});
    serveUntil([] { return false; }, 100ms);
  }
  ~MascotHideRequestDisplayTest() override {
    if (GtkWindow* window = presenter_.presentedWindow()) gtk_window_close(window);
    serveUntil([] { return false; }, 100ms);
  }

  // Runs the GTK main context and the model's until `done` holds.
  bool serveUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    return testing::pumpUntil(
        [&] {
          settle();
          return done();
        },
        timeout);
  }

  static inline testing::OverlayDesktop desktop_;
  GrantedProbe probe_;
  HomePermissionStore store_{probe_, {.promptForAccessibilityTrust = [] {}, .promptForScreenCaptureAccess = [] {}}};
  MacOSMascotHideConfirmationPresenter presenter_{MascotHideConfirmationImages{
      .imagesDirectory = {}, .brandIconFile = foundation::testing::buildPath("CT_BRAND_ICON")}};
  std::shared_ptr<MascotVisibilityPreferenceModel> visibility_;
  std::shared_ptr<AppModelUserActions> actions_;
  int questions_ = 0;
  foundation::testing::TemporaryDirectory directory_;
};

TEST_F(MascotHideRequestDisplayTest, TheQuestionShowsOnceAndHideCharacterHidesTheMascot) {
  actions_->handleMascotInteraction(MascotOverlayInteraction::hideRequested);
  ASSERT_TRUE(serveUntil([&] {
    return presenter_.presentedWindow() && testing::xidOf(presenter_.presentedWindow()) != 0;
  })) << "the question never showed";
  GtkWindow* question = presenter_.presentedWindow();
  // The mascot's hide item and the status menu's entry, pressed again while the question shows.
  actions_->requestMascotHide();
  actions_->handleMascotInteraction(MascotOverlayInteraction::hideRequested);
  serveUntil([] { return false; }, 300ms);
  EXPECT_EQ(questions_, 1);
  EXPECT_EQ(presenter_.presentedWindow(), question);
  EXPECT_EQ(mappedWindows(), 1);
  EXPECT_TRUE(visibility_->isVisible());
  // Kept in $CT_MASCOT_OVERLAY_SCREENSHOTS when set.
  testing::screenshot(*desktop_.session, "mascot-hide-question.png", directory_.path());

  // The person presses Hide Character.
  const auto xid = testing::xidOf(question);
  ASSERT_TRUE(serveUntil([&] { return desktop_.server->frameOf(xid).has_value(); }));
  GtkWidget* confirm = widgetNamed(GTK_WIDGET(question), "confirm");
  ASSERT_NE(confirm, nullptr);
  graphene_rect_t bounds{};
  ASSERT_TRUE(gtk_widget_compute_bounds(confirm, GTK_WIDGET(question), &bounds));
  const auto frame = *desktop_.server->frameOf(xid);
  ASSERT_TRUE(testing::pressAt(*desktop_.session, frame.x + int(bounds.origin.x + bounds.size.width / 2),
                               frame.y + int(bounds.origin.y + bounds.size.height / 2), 1));
  ASSERT_TRUE(serveUntil([&] { return !visibility_->isVisible() && !actions_->isPresentingMascotHideConfirmation(); }));
  EXPECT_TRUE(visibility_->hasConfirmedHide());
  EXPECT_EQ(presenter_.presentedWindow(), nullptr);

  // Shown again, a later hide asks nothing: the confirmation was given.
  actions_->showMascot();
  ASSERT_TRUE(serveUntil([&] { return visibility_->isVisible() && actions_->mascotVisibility().visible; }));
  actions_->requestMascotHide();
  ASSERT_TRUE(serveUntil([&] { return !visibility_->isVisible(); }));
  EXPECT_EQ(questions_, 1);
}

}  // namespace
}  // namespace wayfern
