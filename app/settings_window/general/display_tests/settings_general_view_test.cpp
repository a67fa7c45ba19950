// The general page in a real window under a virtual display, over the real settings and launch-at-login
// models on their own thread, clicked by X input; light or dark as the run's theme says.
#include <cerrno>
#include <filesystem>

#include "app/settings_window/general/display_tests/general_page_fixture.hpp"
#include "foundation/testing/failing_files.hpp"

namespace wayfern {
namespace {

using testing::settingsClick;
using testing::settingsFindLabel;
using testing::settingsRunFor;
using testing::settingsRunUntil;

using namespace std::chrono_literals;

// Answers with the status number the test sets and, while set, refuses every change.
class ScriptedLoginItems final : public LaunchAtLoginManaging {
 public:
  explicit ScriptedLoginItems(std::int64_t status) : status_(status) {}
  std::int64_t status() override { return status_; }
  std::expected<void, LaunchAtLoginError> setEnabled(bool) override {
    return std::unexpected(LaunchAtLoginError{"POSIX", 13, "Permission denied: /home/u/.config/autostart"});
  }

 private:
  std::atomic<std::int64_t> status_;
};

bool popoverShown(GtkWidget* menu) {
  GtkPopover* popover = gtk_menu_button_get_popover(GTK_MENU_BUTTON(menu));
  return popover && gtk_widget_get_mapped(GTK_WIDGET(popover));
}

template <typename Value>
void pickFromMenu(SettingsSelectionMenu<Value>* menu, std::size_t option) {
  ASSERT_NE(menu, nullptr);
  settingsClick(menu->widget());
  ASSERT_TRUE(settingsRunUntil([&] { return popoverShown(menu->widget()); }));
  GtkWidget* item = menu->view().items().at(option);
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_width(item) > 0; }));
  settingsClick(item);
}

GtkWidget* nthChild(GtkWidget* parent, unsigned index) {
  GtkWidget* child = gtk_widget_get_first_child(parent);
  for (unsigned at = 0; child && at < index; ++at) child = gtk_widget_get_next_sibling(child);
  return child;
}

bool isFocusWithin(GtkWidget* widget) {
  GtkWidget* focus = gtk_root_get_focus(gtk_widget_get_root(widget));
  return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

// Gives the window the X input focus, as a window manager does when a person returns to it.
void focusByX(GtkWindow* window) {
  const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
  const std::string command = "/usr/bin/xdotool windowfocus --sync " + std::to_string(xid);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string labelText(GtkWidget* label) { return gtk_label_get_text(GTK_LABEL(label)); }

class GeneralPageTest : public testing::GeneralPageFixture {
 protected:
  void pickLanguage(unsigned position) {
    settingsClick(page_->languagePicker());
    GtkWidget* list = page_->languageList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_mapped(list) && nthChild(list, position) != nullptr; }));
    GtkWidget* row = nthChild(list, position);
    ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_width(row) > 0; }));
    settingsClick(row);
  }
  std::string storedText() { return std::filesystem::exists(settingsPath()) ? storedBytes() : std::string(); }
};

TEST_F(GeneralPageTest, EachControlLogsItsEventAndThenChangesItsModel) {
  makeModels(installedLoginItems());
  showPage();
  ASSERT_TRUE(pageShows([&] { return page_->shortcutMenu() != nullptr; }));
  struct Binding {
    const char* name;
    std::function<void()> act;
    std::string event;
    std::function<bool()> shown;  // the page shows the model's new value
    std::function<bool()> kept;   // and it is where the model keeps it
  };
  const std::vector<Binding> bindings{
      {"appearance", [&] { pickFromMenu(page_->appearanceMenu(), 2); },
       "event settings_appearance_selected selection_value=dark",
       [&] { return page_->appearanceMenu() && settingsFindLabel(page_->appearanceMenu()->widget(), "Dark"); },
       [&] { return storedText().find("\"dark\"") != std::string::npos; }},
      {"shortcut", [&] { pickFromMenu(page_->shortcutMenu(), 2); },
       "event settings_shortcut_selected selection_value=doubleShift",
       [&] {
         return page_->shortcutMenu() &&
                settingsFindLabel(page_->shortcutMenu()->widget(), "Left Shift + Right Shift");
       },
       [&] { return storedText().find("\"doubleShift\"") != std::string::npos; }},
      {"language", [&] { pickLanguage(4); }, "event settings_language_selected selection_value=japanese",
       [&] { return gtk_drop_down_get_selected(GTK_DROP_DOWN(page_->languagePicker())) == 4; },
       [&] { return storedText().find("\"japanese\"") != std::string::npos; }},
      {"launch at login", [&] { settingsClick(page_->launchSwitch()); },
       "event settings_launch_at_login_toggled enabled=true",
       [&] { return gtk_switch_get_active(GTK_SWITCH(page_->launchSwitch())) && gtk_widget_get_sensitive(page_->launchSwitch()); },
       [&] { return std::filesystem::exists(installed_.autostartEntry()); }},
  };
  for (const auto& binding : bindings) {
    SCOPED_TRACE(binding.name);
    clearSequence();
    binding.act();
    ASSERT_TRUE(pageShows(binding.shown));
    // A switch shows its new position at the click, before the model has begun to keep it.
    EXPECT_TRUE(pageShows(binding.kept));
    const auto lines = sequence();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), binding.event) << "the event comes before any change of the model";
    EXPECT_EQ(linesStartingWith("event").size(), 1u);
    EXPECT_GT(linesStartingWith("model").size(), 0u);
    // A save ends with its flag's second change, which can come after the page shows the value: the next
    // control's sequence starts once it has.
    ASSERT_TRUE(pageShows([&] {
      return (linesStartingWith("model isSaving").size() + linesStartingWith("model isUpdating").size()) % 2 == 0;
    })) << "a save never ended";
  }
  screenshot("settings-general-changed");
}

TEST_F(GeneralPageTest, PickingTheSelectedValueLogsItsEventAndChangesNothing) {
  makeModels(installedLoginItems());
  showPage();
  ASSERT_TRUE(pageShows([&] { return page_->shortcutMenu() != nullptr; }));
  clearSequence();
  pickFromMenu(page_->appearanceMenu(), 0);  // Follow System, the stored theme
  pickFromMenu(page_->shortcutMenu(), 0);    // the default shortcut
  pickLanguage(0);                           // Follow System
  settingsRunFor(300ms);
  EXPECT_EQ(sequence(), (std::vector<std::string>{"event settings_appearance_selected selection_value=followSystem",
                                                  "event settings_shortcut_selected selection_value=doubleOption",
                                                  "event settings_language_selected selection_value=followSystem"}));
}

TEST_F(GeneralPageTest, AThemeBeingSavedDisablesOnlyTheAppearanceMenu) {
  makeModels(installedLoginItems());
  showPage();
  ASSERT_TRUE(pageShows([&] { return page_->shortcutMenu() != nullptr; }));
  pauseStore();
  pickFromMenu(page_->appearanceMenu(), 1);
  ASSERT_TRUE(pageShows([&] { return !gtk_widget_get_sensitive(page_->appearanceMenu()->widget()); }));
  EXPECT_TRUE(gtk_widget_get_sensitive(page_->shortcutMenu()->widget()));
  EXPECT_TRUE(gtk_widget_get_sensitive(page_->languagePicker()));
  EXPECT_NE(settingsFindLabel(page_->appearanceMenu()->widget(), "Follow System"), nullptr) << "the stored value shows";
  resumeStore();
  EXPECT_TRUE(pageShows([&] {
    return gtk_widget_get_sensitive(page_->appearanceMenu()->widget()) &&
           settingsFindLabel(page_->appearanceMenu()->widget(), "Light") != nullptr;
  }));
}

TEST_F(GeneralPageTest, AFailedSaveShowsTheFailureCardAfterTheAboutCardUntilTheNextSaveStarts) {
  placeSettings(testing::settingsFixtureText(13));  // dark
  makeModels(installedLoginItems(), foundation::testing::writeFailingWith(foundation::AtomicWriteFailure::Stage::atomicReplaceFailed, EIO));
  showPage();
  ASSERT_TRUE(pageShows([&] { return page_->shortcutMenu() != nullptr; }));
  EXPECT_FALSE(gtk_widget_get_visible(page_->failureCard()));
  pickFromMenu(page_->appearanceMenu(), 1);
  ASSERT_TRUE(pageShows([&] { return gtk_widget_get_visible(page_->failureCard()); }));
  EXPECT_EQ(gtk_widget_get_next_sibling(page_->failureCard()), nullptr) << "the last card";
  EXPECT_NE(settingsFindLabel(page_->failureCard(), "This section could not be loaded. Try again."), nullptr);
  EXPECT_NE(settingsFindLabel(page_->appearanceMenu()->widget(), "Dark"), nullptr) << "the stored theme stays";
  GtkAdjustment* scroll = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(page_->widget()));
  gtk_adjustment_set_value(scroll, gtk_adjustment_get_upper(scroll));
  settingsRunFor(100ms);
  screenshot("settings-general-failure");
  // Picking the unchanged value starts no save and leaves the card; a new save hides it.
  pickFromMenu(page_->appearanceMenu(), 2);
  settingsRunFor(200ms);
  EXPECT_TRUE(gtk_widget_get_visible(page_->failureCard()));
  pauseStore();
  pickFromMenu(page_->appearanceMenu(), 0);
  EXPECT_TRUE(pageShows([&] { return !gtk_widget_get_visible(page_->failureCard()); }));
  resumeStore();
  EXPECT_TRUE(pageShows([&] { return gtk_widget_get_visible(page_->failureCard()); }));
}

TEST_F(GeneralPageTest, TheLaunchCardFollowsTheLoginItemsStatus) {
  struct Case {
    std::int64_t statusNumber;
    bool switchOn;
    const char* line;
    bool redLine;
    bool link;
  };
  const Case cases[] = {
      {kLoginItemNotRegistered, false, "Start Corvane Talvo automatically when you log in to your computer.", false, false},
      {kLoginItemEnabled, true, "Start Corvane Talvo automatically when you log in to your computer.", false, false},
      {kLoginItemRequiresApproval, true, "Approval is required in the desktop's settings.", false, true},
      {kLoginItemNotFound, false, "The login item is unavailable in this copy of Corvane Talvo.", true, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.statusNumber);
    page_.reset();
    makeModels(std::make_shared<ScriptedLoginItems>(testCase.statusNumber));
    showPage();
    ASSERT_TRUE(pageShows([&] { return gtk_switch_get_active(GTK_SWITCH(page_->launchSwitch())) == testCase.switchOn; }));
    settingsRunFor(100ms);
    GtkWidget* line = settingsFindLabel(page_->widget(), testCase.line);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(gtk_widget_has_css_class(line, "failure"), testCase.redLine);
    EXPECT_EQ(page_->openLoginItemsButton() != nullptr, testCase.link);
    if (testCase.statusNumber == kLoginItemNotFound) screenshot("settings-general-login-unavailable");
  }
  // The link logs its event and opens the login items.
  clearSequence();
  settingsClick(page_->openLoginItemsButton());
  ASSERT_TRUE(settingsRunUntil([&] { return sequence().size() == 2; }));
  EXPECT_EQ(sequence(), (std::vector<std::string>{"event system_settings_open_clicked reason=launch_at_login", "open login items"}));
}

TEST_F(GeneralPageTest, ARefusedLoginItemChangeShowsTheRedLineAndTheSelectableCode) {
  makeModels(std::make_shared<ScriptedLoginItems>(kLoginItemNotRegistered));
  showPage();
  settingsClick(page_->launchSwitch());
  ASSERT_TRUE(pageShows([&] { return page_->launchFailureCode() != nullptr; }));
  EXPECT_EQ(labelText(page_->launchFailureCode()), "POSIX (13): Permission denied: /home/u/.config/autostart");
  EXPECT_TRUE(gtk_label_get_selectable(GTK_LABEL(page_->launchFailureCode())));
  EXPECT_NE(settingsFindLabel(page_->widget(), "The login item could not be updated."), nullptr);
  EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(page_->launchSwitch()))) << "the switch shows the status again";
  screenshot("settings-general-login-failed");
}

TEST_F(GeneralPageTest, AllowLogsItsEventAndAsksForThatPermissionAndAGrantedOneShowsTheBadge) {
  makeModels(installedLoginItems());
  permissions_.refreshSystemPermissionSnapshot({SystemPermissionAuthorization::notGranted, SystemPermissionAuthorization::notGranted});
  showPage();
  ASSERT_NE(page_->allowButton(0), nullptr);
  ASSERT_NE(page_->allowButton(1), nullptr);
  clearSequence();
  settingsClick(page_->allowButton(0));
  ASSERT_TRUE(settingsRunUntil([&] { return trustPrompts_ == 1; }));
  EXPECT_EQ(sequence(), (std::vector<std::string>{
                            "event permission_authorize_clicked entry_point=general permission_type=accessibility surface=settings"}));
  // The screen-capture request reads the permissions again: granted now, the row shows the badge.
  probe_.snapshot = {SystemPermissionAuthorization::notGranted, SystemPermissionAuthorization::granted};
  clearSequence();
  settingsClick(page_->allowButton(1));
  ASSERT_TRUE(settingsRunUntil([&] { return page_->allowedBadge(1) != nullptr; }));
  EXPECT_EQ(page_->allowButton(1), nullptr);
  EXPECT_NE(page_->allowButton(0), nullptr);
  EXPECT_EQ(sequence(), (std::vector<std::string>{
                            "event permission_authorize_clicked entry_point=general permission_type=screen_capture surface=settings"}));
  // Revoked and read again on the window's return: "Allow" again.
  permissions_.refreshSystemPermissionSnapshot({SystemPermissionAuthorization::notGranted, SystemPermissionAuthorization::notGranted});
  EXPECT_NE(page_->allowButton(1), nullptr);
}

TEST_F(GeneralPageTest, ANavigationRequestMovesTheFocusToTheShortcutMenuOnceAndIsCleared) {
  makeModels(installedLoginItems());
  navigation_.setShortcutNavigationRequest(SettingsGlobalShortcutNavigationRequest::fresh());
  showPage();
  ASSERT_TRUE(pageShows([&] { return page_->shortcutMenu() != nullptr; }));
  // Served when the page came on screen, before or after the models' reading.
  ASSERT_TRUE(settingsRunUntil([&] { return !navigation_.shortcutNavigationRequest(); }));
  gtk_widget_grab_focus(page_->launchSwitch());
  settingsRunFor(100ms);
  EXPECT_FALSE(isFocusWithin(page_->shortcutMenu()->widget())) << "served once";

  // A request while the page is shown is served when its window becomes active again.
  GtkWindow* other = GTK_WINDOW(gtk_window_new());
  gtk_window_present(other);
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(other)); }));
  focusByX(other);
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_window_is_active(other) && !gtk_window_is_active(window_); }));
  navigation_.setShortcutNavigationRequest(SettingsGlobalShortcutNavigationRequest::fresh());
  focusByX(window_);
  ASSERT_TRUE(settingsRunUntil([&] { return !navigation_.shortcutNavigationRequest(); }));
  EXPECT_TRUE(settingsRunUntil([&] { return isFocusWithin(page_->shortcutMenu()->widget()); }));
  EXPECT_TRUE(gtk_window_get_focus_visible(window_)) << "the focus ring shows where the focus went";
  screenshot("settings-general-shortcut-focus");
  gtk_window_destroy(other);

  // A request while the page is shown in the active window is served there and then.
  gtk_widget_grab_focus(page_->launchSwitch());
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_window_is_active(window_) && !isFocusWithin(page_->shortcutMenu()->widget()); }));
  navigation_.setShortcutNavigationRequest(SettingsGlobalShortcutNavigationRequest::fresh());
  ASSERT_TRUE(settingsRunUntil([&] { return !navigation_.shortcutNavigationRequest(); }));
  EXPECT_TRUE(settingsRunUntil([&] { return isFocusWithin(page_->shortcutMenu()->widget()); }));
}

// The autostart entry removed from its folder while the window was away: back in the window, the switch
// shows it off, and turning it on writes the entry again.
TEST_F(GeneralPageTest, ReturningToTheWindowReadsTheLoginItemAgain) {
  makeModels(installedLoginItems());
  showPage();
  ASSERT_TRUE(pageShows([&] { return page_->launchSwitch() != nullptr; }));
  settingsClick(page_->launchSwitch());
  ASSERT_TRUE(pageShows([&] { return std::filesystem::exists(installed_.autostartEntry()) && gtk_widget_get_sensitive(page_->launchSwitch()); }));

  GtkWindow* other = GTK_WINDOW(gtk_window_new());
  gtk_window_present(other);
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(other)); }));
  focusByX(other);
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_window_is_active(other) && !gtk_window_is_active(window_); }));
  std::filesystem::remove(installed_.autostartEntry());
  focusByX(window_);
  EXPECT_TRUE(pageShows([&] { return !gtk_switch_get_active(GTK_SWITCH(page_->launchSwitch())); }))
      << "the switch still shows an entry that is gone";
  settingsClick(page_->launchSwitch());
  EXPECT_TRUE(pageShows([&] { return std::filesystem::exists(installed_.autostartEntry()); }));
  gtk_window_destroy(other);
}

TEST_F(GeneralPageTest, WithoutAShortcutYetTheCardSpinsAndARequestIsStillCleared) {
  pauseStore();
  makeModels(installedLoginItems());
  navigation_.setShortcutNavigationRequest(SettingsGlobalShortcutNavigationRequest::fresh());
  page_ = std::make_unique<SettingsGeneralView>(pageDependencies(), WayfernLanguage::english);
  gtk_window_set_child(window_, page_->widget());
  testing::settingsShow(window_);
  ASSERT_TRUE(pageShows([&] { return page_->shortcutProgress() != nullptr; }));
  EXPECT_EQ(page_->shortcutMenu(), nullptr);
  EXPECT_TRUE(settingsRunUntil([&] { return !navigation_.shortcutNavigationRequest(); }));
  resumeStore();
  EXPECT_TRUE(pageShows([&] { return page_->shortcutMenu() != nullptr && page_->shortcutProgress() == nullptr; }));
}

// The model's shortcut state changes while the page shows: the card says so at once, and stops saying it
// once the shortcut works again.
TEST_F(GeneralPageTest, TheShortcutCardFollowsTheModelsShortcutStateWhileItShows) {
  makeModels(installedLoginItems());
  showPage();
  ASSERT_TRUE(pageShows([&] { return page_->shortcutMenu() != nullptr; }));
  EXPECT_EQ(page_->shortcutFailure(), nullptr);
  shortcut_.store(CompanionGlobalShortcutState::failed(
      WayfernGlobalShortcut::doubleShift, CompanionGlobalShortcutFailure::monitor(GlobalShortcutMonitorFailure::eventTapUnavailable)));
  ASSERT_TRUE(pageShows([&] { return page_->shortcutFailure() != nullptr; }));
  EXPECT_NE(settingsFindLabel(page_->shortcutFailure(), "The global shortcut could not be started."), nullptr);
  EXPECT_TRUE(gtk_widget_is_ancestor(page_->shortcutFailure(), page_->widget()));
  screenshot("settings-general-shortcut-failed");
  shortcut_.store(CompanionGlobalShortcutState::monitoring(WayfernGlobalShortcut::doubleShift));
  EXPECT_TRUE(pageShows([&] { return page_->shortcutFailure() == nullptr; }));
  EXPECT_NE(page_->shortcutMenu(), nullptr) << "the shortcut menu went with the failure line";
}

TEST_F(GeneralPageTest, TheHelpAndAboutCardsOpenTheBugReportAndShowTheVersion) {
  makeModels(installedLoginItems());
  shortcut_.store(CompanionGlobalShortcutState::failed(
      std::nullopt, CompanionGlobalShortcutFailure::settingsUnavailable(WayfernSettingsCompositionFailure{})));
  showPage();
  ASSERT_TRUE(pageShows([&] { return page_->shortcutFailure() != nullptr; }));
  EXPECT_NE(settingsFindLabel(page_->shortcutFailure(), "The global shortcut could not be started."), nullptr);
  page_->setVersion({"2.3.1", "457"});
  EXPECT_EQ(labelText(page_->versionLabel()), "2.3.1 (457)");
  clearSequence();
  settingsClick(page_->bugReportButton());
  ASSERT_TRUE(settingsRunUntil([&] { return !sequence().empty(); }));
  EXPECT_EQ(sequence(), (std::vector<std::string>{"bug report en"}));
  screenshot("settings-general");

  // Without a way to report, the button is there but disabled.
  auto dependencies = pageDependencies();
  dependencies.presentBugReport = {};
  page_.reset();
  showPage(std::move(dependencies), WayfernLanguage::english);
  EXPECT_FALSE(gtk_widget_get_sensitive(page_->bugReportButton()));
}

TEST_F(GeneralPageTest, RightToLeftInArabic) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  makeModels(installedLoginItems());
  // The interface language in force is the stored preference's.
  onModels([this] { foundation::spawnTask(modelIo_, settings_->selectLanguagePreference(WayfernLanguagePreference::arabic), "test language"); });
  ASSERT_TRUE(settingsRunUntil([&] { return onModels([this] { return settings_->effectiveLanguage(); }) == WayfernLanguage::arabic; }));
  permissions_.refreshSystemPermissionSnapshot({SystemPermissionAuthorization::granted, SystemPermissionAuthorization::notGranted});
  showPage(WayfernLanguage::arabic);
  ASSERT_TRUE(pageShows([&] { return page_->shortcutMenu() != nullptr; }));
  page_->setVersion({});
  EXPECT_EQ(labelText(page_->versionLabel()), "الإصدار غير متاح");
  // The controls sit at the leading edge's opposite: the left in right-to-left.
  const graphene_rect_t menu = testing::settingsBounds(page_->appearanceMenu()->widget(), page_->widget());
  EXPECT_LT(menu.origin.x, gtk_widget_get_width(page_->widget()) / 2);
  screenshot("settings-general-arabic");
  gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
}

TEST_F(GeneralPageTest, ShowingAndLeavingThePageLeavesNoObserverOnTheModels) {
  makeModels(installedLoginItems());
  using Counts = std::pair<std::size_t, std::size_t>;  // settings, launch at login
  const auto observerCounts = [&] {
    return onModels([&] { return std::pair(settings_->changeObserverCount(), launch_->changeObserverCount()); });
  };
  ASSERT_EQ(observerCounts(), Counts(1, 1)) << "the fixture's own";
  for (int showing = 0; showing < 3; ++showing) {
    SCOPED_TRACE(showing);
    showPage();
    EXPECT_EQ(observerCounts(), Counts(2, 2)) << "the page follows both models";
    gtk_window_set_child(window_, nullptr);
    page_.reset();
    // The removal was posted to the model thread as the page went, before this count.
    EXPECT_EQ(observerCounts(), Counts(1, 1));
  }
}

}  // namespace
}  // namespace wayfern
