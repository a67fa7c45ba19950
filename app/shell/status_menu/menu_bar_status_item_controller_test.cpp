// The status item controller against a watcher and a host on a private session bus.
#include "app/shell/status_menu/menu_bar_status_item_controller.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/status_notifier/testing/status_notifier_test_bus.hpp"

namespace wayfern {
namespace {

using platform::testing::PrivateSessionBus;
using platform::testing::StatusNotifierTestHost;
using platform::testing::TestWatcher;
using StatusItemCapture = MenuBarInteractionTargetCapture<std::string>;

class MenuBarStatusItemControllerTest : public ::testing::Test {
 protected:
  ~MenuBarStatusItemControllerTest() override { g_object_unref(application_); }

  // Presses prepare and finish the companion's capture, as the shell wires them; New Task takes it.
  MenuBarStatusItemController::Configuration configuration(bool withCompanion) {
    foundation::testing::writeTestFile(icons_.path() / "WayfernMenuBarIcon.svg", "<svg/>");
    foundation::testing::writeTestFile(icons_.path() / "corvy.svg", "<svg/>");
    MenuBarStatusItemController::Configuration settings{
        .iconDirectory = icons_.path(),
        .menu = {{"New Task",
                  [this] {
                    const auto taken = capture_.take();
                    using Available = StatusItemCapture::State::Available;
                    if (const auto* available = std::get_if<Available>(&taken.state)) {
                      events_.push_back("new task for " + available->target);
                    } else if (std::holds_alternative<StatusItemCapture::State::NotPrepared>(taken.state)) {
                      events_.push_back("new task for the target resolved now");
                    } else {
                      events_.push_back("new task without a target");
                    }
                  }}},
        .prepareInteraction =
            [this] {
              events_.push_back("prepare");
              capture_.prepare(operationRunning_, [] { return std::optional<std::string>("the editor"); });
            },
        .finishInteraction =
            [this] {
              events_.push_back("finish");
              capture_.discard();
            },
        .toggleCompanion = {},
        .menuNeedsUpdate = [this] { events_.push_back("menu needs update"); }};
    if (withCompanion) settings.toggleCompanion = [this] { events_.push_back("toggle companion"); };
    return settings;
  }

  // Installs the controller; the item's bus name.
  std::string install(MenuBarStatusItemController& controller) {
    EXPECT_TRUE(controller.install(application_));
    return watcher_.registered().at(0);
  }

  void openMenu(const std::string& name) { host_.callMenu(name, "AboutToShow", g_variant_new("(i)", 0)); }
  void closeMenu(const std::string& name) {
    host_.callMenu(name, "Event", g_variant_new("(isvu)", 0, "closed", g_variant_new_int32(0), 0u));
  }

  PrivateSessionBus bus_;
  TestWatcher watcher_{bus_};
  GDBusConnection* application_ = bus_.connect();
  StatusNotifierTestHost host_{bus_};
  foundation::testing::TemporaryDirectory icons_;
  StatusItemCapture capture_;
  bool operationRunning_ = false;
  std::vector<std::string> events_;
};

TEST_F(MenuBarStatusItemControllerTest, APrimaryClickPreparesTogglesTheCompanionAndFinishes) {
  MenuBarStatusItemController controller(configuration(true));
  const auto name = install(controller);
  EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "ItemIsMenu"), "false");

  host_.callItem(name, "Activate", g_variant_new("(ii)", 5, 5));
  EXPECT_EQ(events_, (std::vector<std::string>{"prepare", "toggle companion", "finish"}));
  EXPECT_EQ(capture_.state(), StatusItemCapture::State{});
  // A middle click is no press the item takes.
  host_.callItem(name, "SecondaryActivate", g_variant_new("(ii)", 5, 5));
  EXPECT_EQ(events_.size(), 3u);
}

TEST_F(MenuBarStatusItemControllerTest, ASecondaryClickOpensTheMenuWithTheTargetCapturedAndFinishesWhenItCloses) {
  MenuBarStatusItemController controller(configuration(true));
  const auto name = install(controller);

  // The host reports the click, then opens its menu: one preparation.
  host_.callItem(name, "ContextMenu", g_variant_new("(ii)", 5, 5));
  openMenu(name);
  host_.click(name, 1);
  closeMenu(name);
  // A host that opens the menu without reporting the click: the opening prepares.
  openMenu(name);
  closeMenu(name);
  // New Task after the menu closed finds nothing prepared and resolves its target then.
  host_.click(name, 1);
  // A press while a companion operation runs captures no target: New Task then has none.
  operationRunning_ = true;
  host_.callItem(name, "ContextMenu", g_variant_new("(ii)", 5, 5));
  openMenu(name);
  host_.click(name, 1);
  closeMenu(name);
  // A second close is no interaction of ours.
  closeMenu(name);

  EXPECT_EQ(events_, (std::vector<std::string>{"prepare", "menu needs update", "new task for the editor", "finish",
                                               "prepare", "menu needs update", "finish",
                                               "new task for the target resolved now",
                                               "prepare", "menu needs update", "new task without a target", "finish"}));
}

TEST_F(MenuBarStatusItemControllerTest, WithoutACompanionThePrimaryClickOpensTheMenu) {
  MenuBarStatusItemController controller(configuration(false));
  const auto name = install(controller);
  EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "ItemIsMenu"), "true");
  host_.callItem(name, "Activate", g_variant_new("(ii)", 5, 5));
  EXPECT_TRUE(events_.empty());
  openMenu(name);
  closeMenu(name);
  // A host that asks only in the group form before it shows the menu: the menu is brought up to date too.
  host_.callMenu(name, "AboutToShowGroup", g_variant_new_parsed("([0],)"));
  closeMenu(name);
  EXPECT_EQ(events_, (std::vector<std::string>{"prepare", "menu needs update", "finish", "prepare", "menu needs update",
                                               "finish"}));
}

// The application's icon is a template: its symbolic form when the package has one, which panels draw in
// their own foreground colour.
TEST_F(MenuBarStatusItemControllerTest, TheIconFollowsItsContentAndChangesOnlyWhenTheContentDoes) {
  for (const bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic ? "a package with the symbolic icon" : "a package without it");
    auto settings = configuration(true);
    if (symbolic) foundation::testing::writeTestFile(icons_.path() / "WayfernMenuBarIcon-symbolic.svg", "<svg/>");
    const std::string application = symbolic ? "WayfernMenuBarIcon-symbolic" : "WayfernMenuBarIcon";
    MenuBarStatusItemController controller(std::move(settings));
    ASSERT_TRUE(controller.install(application_));
    const auto name = watcher_.registered().back();
    const auto iconName = [&] { return host_.property(name, "org.kde.StatusNotifierItem", "IconName"); };
    // The host counts the signals of every item it has seen.
    const auto allNewIcons = [&] { return std::ranges::count(host_.signalsReceived(name), std::string("NewIcon")); };
    const auto earlier = allNewIcons();
    const auto newIcons = [&] { return allNewIcons() - earlier; };
    EXPECT_EQ(iconName(), application);
    EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "IconThemePath"), icons_.path().string());

    struct Step {
      const char* name;
      MenuBarStatusItemIconContent content;
      std::string expectedIcon;
      long expectedNewIcons;
    };
    const auto mascot = [](const char* appearance) {
      return MenuBarStatusItemIconContent{
          MenuBarStatusItemIconContent::Mascot{MascotAppearanceID::make(appearance).value()}};
    };
    const std::vector<Step> steps = {
        {"the application icon shown already", {MenuBarStatusItemIconContent::Application{}}, application, 0},
        {"the mascot", mascot("corvy"), "corvy", 1},
        {"the same mascot again", mascot("corvy"), "corvy", 1},
        {"a mascot the package has no icon for", mascot("missing"), application, 2},
        {"the application again", {MenuBarStatusItemIconContent::Application{}}, application, 2},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.name);
      controller.setIcon(step.content);
      EXPECT_EQ(iconName(), step.expectedIcon);
      EXPECT_EQ(newIcons(), step.expectedNewIcons);
    }
  }
}

TEST_F(MenuBarStatusItemControllerTest, InstallingTwiceShowsOneItemAndAnUninstalledItemCanBeShownAgain) {
  MenuBarStatusItemController controller(configuration(true));
  const auto name = install(controller);
  EXPECT_TRUE(controller.install(application_));
  EXPECT_EQ(watcher_.registered().size(), 1u);
  controller.uninstall();
  EXPECT_FALSE(controller.isInstalled());
  EXPECT_FALSE(host_.hasOwner(name));
  EXPECT_TRUE(controller.install(application_));
  EXPECT_EQ(watcher_.registered().size(), 2u);
}

}  // namespace
}  // namespace wayfern
