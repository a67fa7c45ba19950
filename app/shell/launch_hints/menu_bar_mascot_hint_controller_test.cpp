// The menu-bar bubble's controller against the real settings store on a file in a temporary folder, on
// a virtual clock, with a scripted status icon anchor (a StatusNotifierItem gives none) and a hint panel
// that records what it was asked.
#include "app/shell/launch_hints/menu_bar_mascot_hint_controller.hpp"

#include <gtest/gtest.h>

#include "app/home_settings/settings_store/testing/await_result.hpp"
#include "app/shell/launch_hints/testing/launch_hint_test_world.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using MenuBarController = MenuBarMascotHintController;
using Content = MenuBarStatusItemIconContent;
constexpr const char* kMenuBarHintFlag = "hasShownMenuBarMascotHint";

Content mascotContent() { return {Content::Mascot{MascotAppearanceID::make("bear").value()}}; }
Content applicationContent() { return {Content::Application{}}; }
// The status icon's button centred at `midX` on a 1440 x 900 screen.
MenuBarMascotHintAnchor buttonAt(double midX) { return {{{midX - 12, 876, 24, 24}}, {{0, 0, 1440, 900}}}; }

class MenuBarHintTest : public ::testing::Test, protected testing::LaunchHintTestWorld {
 protected:
  void SetUp() override { controller_ = makeController(); }

  std::shared_ptr<MenuBarController> makeController() {
    MenuBarController::Collaborators given;
    given.hasActivationSource = [this] { return hasSource_; };
    given.settings = settings();
    given.anchor = [this] {
      ++anchorReads_;
      return anchor_;
    };
    given.locale = [this] { return language_; };
    given.isEligible = [this] { return eligible_; };
    given.presenter = panel_;
    given.logClosed = [this] { ++closesLogged_; };
    given.makeView = [this](const MenuBarMascotHintView& view) {
      views_.push_back(view);
      return nullptr;
    };
    return MenuBarController::make(io.get_executor(), clock, std::move(given));
  }
  void update(Content content) {
    controller_->updateIconContent(std::move(content));
    settle();
  }

  std::shared_ptr<testing::RecordingHintPanel> panel_ = std::make_shared<testing::RecordingHintPanel>();
  std::optional<MenuBarMascotHintAnchor> anchor_;
  WayfernLanguage language_ = WayfernLanguage::english;
  bool eligible_ = true;
  bool hasSource_ = true;
  int anchorReads_ = 0;
  int closesLogged_ = 0;
  std::vector<MenuBarMascotHintView> views_;
  std::shared_ptr<MenuBarController> controller_;
};

TEST_F(MenuBarHintTest, WithoutAnAnchorItLooksAgainEveryQuarterSecondThenShowsFollowsAndRecordsTheBubble) {
  update(mascotContent());
  EXPECT_TRUE(controller_->hasPresentationTask());
  EXPECT_EQ(anchorReads_, 1);
  advance(1s);
  EXPECT_EQ(anchorReads_, 5);
  // An icon too close to the right edge for the arrow: still no bubble, still looking.
  anchor_ = buttonAt(1430);
  advance(250ms);
  EXPECT_TRUE(panel_->shows.empty());
  EXPECT_FALSE(storedFlag(kMenuBarHintFlag));

  anchor_ = buttonAt(1000);
  advance(250ms);
  ASSERT_EQ(panel_->shows.size(), 1u);
  EXPECT_EQ(panel_->shows[0], (AppKitGlobalRect{{844, 730, 312, 140}}));
  ASSERT_FALSE(views_.empty());
  EXPECT_EQ(views_[0].arrowX, 156);
  EXPECT_EQ(views_[0].mascot->rawValue(), "bear");
  EXPECT_TRUE(controller_->resolved());
  EXPECT_TRUE(storedFlag(kMenuBarHintFlag));

  // The icon moves, the language changes, the mascot comes back on a window: the same bubble follows.
  const auto replacements = panel_->rootViewReplacements;
  anchor_ = buttonAt(900);
  advance(250ms);
  EXPECT_EQ(panel_->frames.back(), (AppKitGlobalRect{{744, 730, 312, 140}}));
  language_ = WayfernLanguage::arabic;
  advance(250ms);
  EXPECT_EQ(views_.back().language, WayfernLanguage::arabic);
  eligible_ = false;
  update(applicationContent());
  advance(250ms);
  EXPECT_FALSE(views_.back().mascot.has_value());
  EXPECT_EQ(panel_->rootViewReplacements, replacements + 3);
  EXPECT_TRUE(panel_->dismissals.empty());
  EXPECT_EQ(panel_->shows.size(), 1u);
  // Nothing changed: nothing is drawn again.
  advance(1s);
  EXPECT_EQ(panel_->rootViewReplacements, replacements + 3);

  // The close button logs once and takes it away with a fade; the follow loop ends with it.
  views_.back().close();
  EXPECT_EQ(closesLogged_, 1);
  EXPECT_EQ(panel_->dismissals, std::vector<bool>{true});
  EXPECT_FALSE(controller_->hasPresentationTask());
  const int reads = anchorReads_;
  advance(1s);
  EXPECT_EQ(anchorReads_, reads);
}

TEST_F(MenuBarHintTest, LosingEligibilityBeforeTheBubbleShowsEndsTheAttemptAndLeavesTheDecisionOpen) {
  update(mascotContent());
  advance(500ms);
  eligible_ = false;
  update(mascotContent());
  EXPECT_FALSE(controller_->hasPresentationTask());
  EXPECT_FALSE(controller_->resolved());
  const int reads = anchorReads_;
  advance(1s);
  EXPECT_EQ(anchorReads_, reads);

  // A refusal by the panel or a missing activation source fails the attempt; the next update tries again.
  eligible_ = true;
  anchor_ = buttonAt(1000);
  panel_->refuseNextShow = HintPanelPresenting::Failure{HintPanelPresenting::Failure::visibilityPostconditionFailed{}};
  update(mascotContent());
  EXPECT_TRUE(panel_->shows.empty());
  EXPECT_FALSE(controller_->hasPresentationTask());
  EXPECT_FALSE(controller_->resolved());
  hasSource_ = false;
  update(mascotContent());
  EXPECT_TRUE(panel_->shows.empty());
  EXPECT_FALSE(storedFlag(kMenuBarHintFlag));
  hasSource_ = true;
  update(mascotContent());
  EXPECT_EQ(panel_->shows.size(), 1u);
}

TEST_F(MenuBarHintTest, ASettingsFileThatSaysShownResolvesTheHintWithoutABubble) {
  const auto handle = settings().handle();
  ASSERT_TRUE(testing::awaitResult(io, handle->markMenuBarMascotHintShown()));
  relaunch();
  controller_ = makeController();
  anchor_ = buttonAt(1000);
  update(mascotContent());
  EXPECT_TRUE(controller_->resolved());
  EXPECT_TRUE(panel_->shows.empty());
  EXPECT_FALSE(controller_->hasPresentationTask());
}

TEST_F(MenuBarHintTest, TheMenuBarControllerResolvesTheHintWhenItStopsOrTheCompanionIsToggled) {
  update(mascotContent());
  ASSERT_TRUE(controller_->hasPresentationTask());
  const auto generation = controller_->generation();
  controller_->resolveAndDismiss(true);
  EXPECT_NE(controller_->generation(), generation);
  EXPECT_TRUE(controller_->resolved());
  EXPECT_FALSE(controller_->hasPresentationTask());
  anchor_ = buttonAt(1000);
  update(mascotContent());
  advance(1s);
  EXPECT_TRUE(panel_->shows.empty());
}

}  // namespace
}  // namespace wayfern
