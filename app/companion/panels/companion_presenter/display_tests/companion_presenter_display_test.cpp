// The companion presenter on a desktop of its own (Xvfb, openbox, the accessibility bus) beside the
// desktop target program and a Debian editor: each directive's panel as the X server shows it (its
// frame, its level, its place in the stacking order), what refused directives leave alone, parking off
// the display, hiding, the keyboard given to the panel while the target's application stays the
// active one, and a file chooser asked from the panel over a Debian editor.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <csignal>
#include <functional>
#include <optional>

#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"
#include "app/conversation/desktop_services/picker/gtk_conversation_picker_anchor.hpp"
#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker.hpp"
#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker_system_geometry.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "app/companion/panels/companion_presenter/testing/presenter_test_companion.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/window_server_source/sky_light_window_managed_display_source.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

#include "app/companion/panels/mascot_overlay/display_tests/debian_editor.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/target_window_desktop_test.hpp"

namespace wayfern {
namespace companion_presenter_display_tests {

using namespace std::chrono_literals;
using testing::ScreenFrame;
using Failure = CompanionPresentationFailure;
using GateFailure = CompanionAttachmentExecutionGateFailure;

constexpr int kPanelWidth = 430;
constexpr int kPanelHeight = 600;

std::string describe(const CompanionPanelInteraction& interaction) {
  return std::visit(CaseVisitor{
                        [](const CompanionPanelInteraction::dragEnded& ended) {
                          return "dragEnded " + std::to_string(int(ended.finalTranslation.width)) + "," +
                                 std::to_string(int(ended.finalTranslation.height));
                        },
                        [](const CompanionPanelInteraction::clicked&) { return std::string("clicked"); },
                        [](const CompanionPanelInteraction::becameKey&) { return std::string("becameKey"); },
                        [](const auto&) { return std::string("other"); },
                    },
                    interaction.value);
}

// Where the display of the target and the topology come from in-process readers, answers of a test's choosing.
struct ScriptedManagedDisplay final : WindowManagedDisplayProviding {
  std::expected<std::uint32_t, WindowManagedDisplayFailure> answer;
  explicit ScriptedManagedDisplay(std::expected<std::uint32_t, WindowManagedDisplayFailure> given) : answer(std::move(given)) {}
  std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplayID(WindowIdentity) override { return answer; }
};
struct ScriptedTopology final : DesktopTopologyProviding {
  std::expected<DesktopTopology, DisplayTopologyError> answer;
  explicit ScriptedTopology(std::expected<DesktopTopology, DisplayTopologyError> given) : answer(std::move(given)) {}
  std::expected<DesktopTopology, DisplayTopologyError> currentTopology() override { return answer; }
};

class CompanionPresenterDisplayTest : public testing::TargetWindowDesktopTest {
 protected:
  void TearDown() override {
    presenter_.reset();
    TargetWindowDesktopTest::TearDown();
  }

  // A presenter for the companion of `window` (the target unless given), with revision 1 authorised.
  void makePresenter(std::uint32_t window = 0, bool withHandler = true,
                     std::shared_ptr<WindowManagedDisplayProviding> managedDisplay = nullptr,
                     std::shared_ptr<DesktopTopologyProviding> topology = nullptr) {
    const std::uint32_t target = window != 0 ? window : targetWindow_;
    const auto processID = server().cardinals(target, "_NET_WM_PID");
    ASSERT_EQ(processID.size(), 1u);
    companion_.emplace(target, std::int32_t(processID[0]));
    entry_ = gtk_entry_new();
    gtk_widget_set_valign(entry_, GTK_ALIGN_START);
    gtk_widget_set_margin_top(entry_, 12);
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(content), entry_);
    presenter_ = std::make_unique<MacOSCompanionPresenter>(MacOSCompanionPresenterConfiguration{
        companion_->gate,
        {gtk_label_new("Companion"), content, nullptr},
        {&committer_,
         std::make_shared<CGWindowOrderQuery>(io_.get_executor(), blockingAccessibilityCallLanes(orderPool_)(),
                                              applications_, orderClock_),
         managedDisplay ? managedDisplay : std::make_shared<SkyLightWindowManagedDisplaySource>(applications_),
         topology ? topology : std::make_shared<ScreenDesktopTopologyProvider>(applications_), {}, nullptr,
         [this] { return screenHeight(); },
         &registry_, nullptr, {}}});
    if (withHandler) {
      presenter_->setInteractionHandler(
          [this](const CompanionPanelInteraction& interaction) { interactions_.push_back(describe(interaction)); });
    }
  }
  void authorize(std::uint64_t revision) { companion_->authorize(revision); }
  // The editor started, and the panel shown beside its window at `frame`.
  void showBesideEditor(testing::DebianEditor& editor, ScreenFrame& frame) {
    ASSERT_NO_FATAL_FAILURE(editor.start(desktop_));
    ASSERT_NO_FATAL_FAILURE(makePresenter(editor.window()));
    frame = besideTarget(0, editor.window());
    ASSERT_TRUE(presenter_->applyDirective(directive(1, frame)));
  }

  // Beside `window` (the target unless given), its left margin over the window's right part. The window
  // manager may still be putting the window up although it already named it active: its frame is waited for.
  ScreenFrame besideTarget(int shift = 0, std::uint32_t window = 0) {
    const std::uint32_t beside = window != 0 ? window : targetWindow_;
    std::optional<ScreenFrame> target;
    const bool shown = testing::pumpUntil([&] {
      target = server().frameOf(beside);
      return target && target->width > 0 && target->height > 0;
    });
    if (!shown) ADD_FAILURE() << "window " << beside << " is not viewable on the display";
    const ScreenFrame read = target.value_or(ScreenFrame{});
    return {read.x + read.width - 200 + shift, read.y, kPanelWidth, kPanelHeight};
  }
  CompanionSurfaceDirective directive(std::uint64_t sequence, const ScreenFrame& frame, bool visible = true,
                                      std::uint64_t revision = 1) {
    return companion_->directive(sequence, globalFrameOf(frame), visible, revision);
  }

  // As a pager or a misbehaving client would: the root's active window property written directly.
  void setActiveWindow(std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(desktop_.session->displayName().c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, server().atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &window);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
  }
  std::uint32_t panelWindow() const { return presenter_->ownedPanel()->window().windowID(); }
  bool directlyAbove(std::uint32_t window) {
    return server().stackingIndexOf(panelWindow()) == server().stackingIndexOf(window) + 1;
  }
  // Frame within a pixel of `frame`, as the server has it once the window manager has caught up.
  void expectShownAt(const ScreenFrame& frame, const std::string& context) {
    std::optional<ScreenFrame> shown;
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    (void)testing::pumpUntil([&] {
      shown = server().frameOf(panelWindow());
      return shown && near(shown->x, frame.x) && near(shown->y, frame.y) && near(shown->width, frame.width) &&
             near(shown->height, frame.height);
    });
    ASSERT_TRUE(shown) << context << ": the panel is not viewable";
    EXPECT_LE(std::abs(shown->x - frame.x), 1) << context << " " << *shown;
    EXPECT_LE(std::abs(shown->y - frame.y), 1) << context << " " << *shown;
    EXPECT_LE(std::abs(shown->width - frame.width), 1) << context << " " << *shown;
    EXPECT_LE(std::abs(shown->height - frame.height), 1) << context << " " << *shown;
  }

  // The window order the presenter reads when it re-asserts the panel's place; none of these tests ask.
  boost::asio::io_context io_;
  foundation::SystemClock orderClock_;
  foundation::BlockingExecutor orderPool_{1};
  OwnedWindowRegistry registry_;
  // Its group move cannot be made on X11: it turns itself off at the first need.
  MacOSAttachedSurfaceFrameCommitter committer_;
  std::optional<testing::PresenterTestCompanion> companion_;
  std::unique_ptr<MacOSCompanionPresenter> presenter_;
  GtkWidget* entry_ = nullptr;
  std::vector<std::string> interactions_;
};

TEST_F(CompanionPresenterDisplayTest, ShowsDirectlyAboveTheInactiveTargetAndFloatsWhileItsApplicationIsActive) {
  ASSERT_NO_FATAL_FAILURE(makePresenter());
  const ScreenFrame frame = besideTarget();
  ASSERT_TRUE(presenter_->applyDirective(directive(1, frame)));
  ASSERT_NE(presenter_->ownedPanel(), nullptr);
  EXPECT_EQ(registry_.kindOf(panelWindow()), OwnedPanelKind::companion);
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, (SurfaceCommandID{companion_->context.surfaceID, 1}));
  expectShownAt(frame, "first directive");
  EXPECT_TRUE(directlyAbove(targetWindow_));
  EXPECT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::normal);
  EXPECT_NE(server().activeWindow(), panelWindow());

  // The application active and nothing over the target: floating, above every managed window.
  ASSERT_TRUE(presenter_->updateTargetApplicationState(CompanionTargetApplicationState::active));
  EXPECT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::floating);
  EXPECT_TRUE(presenter_->ownedPanel()->window().read().isAboveManagedWindows);
  EXPECT_TRUE(presenter_->ownedPanel()->shadowAppearanceState()->targetApplicationIsActive());
  // Put back at the normal level behind the presenter's back: the same state levels it again.
  ASSERT_TRUE(presenter_->ownedPanel()->window().orderAbove(targetWindow_));
  ASSERT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::normal);
  ASSERT_TRUE(presenter_->updateTargetApplicationState(CompanionTargetApplicationState::active));
  EXPECT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::floating);
  // A directive shown meanwhile keeps the level its application's state asks.
  const ScreenFrame moved = besideTarget(-30);
  ASSERT_TRUE(presenter_->applyDirective(directive(2, moved)));
  expectShownAt(moved, "moved while floating");
  EXPECT_FALSE(committer_.accelerationDisabled()) << "a move without the button held asked for the group move";
  EXPECT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::floating);

  // Inactive again: back to the normal level, directly above the target.
  ASSERT_TRUE(presenter_->updateTargetApplicationState(CompanionTargetApplicationState::inactive));
  EXPECT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::normal);
  EXPECT_TRUE(directlyAbove(targetWindow_));
  EXPECT_FALSE(presenter_->ownedPanel()->shadowAppearanceState()->targetApplicationIsActive());

  EXPECT_EQ(presenter_->visibleContentWidth(CompanionPresentationMode::desktopAttachment), kPanelWidth - 40.0);
  const auto tileWidth = presenter_->visibleContentWidth(CompanionPresentationMode::fullscreenTile);
  ASSERT_FALSE(tileWidth);
  EXPECT_EQ(tileWidth.error(), (Failure{Failure::contentWidthModeMismatch{CompanionPresentationMode::fullscreenTile,
                                                                           CompanionPresentationMode::desktopAttachment}}));
  ASSERT_TRUE(presenter_->dismiss());
  EXPECT_EQ(presenter_->ownedPanel(), nullptr);
  EXPECT_EQ(presenter_->visibleDesktopPanelLevel(), std::nullopt);
}

// Each refusal comes before anything on screen changes and leaves the cursor where it was.
TEST_F(CompanionPresenterDisplayTest, RefusedDirectivesLeaveThePanelAndTheCursorAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(makePresenter());
  ASSERT_NO_FATAL_FAILURE(authorize(5));
  const ScreenFrame shown = besideTarget();
  ASSERT_TRUE(presenter_->applyDirective(directive(1, shown, true, 5)));
  const SurfaceCommandID second{companion_->context.surfaceID, 2};
  const SurfaceID otherSurface = SurfaceID::random();
  struct Case {
    const char* name;
    std::function<void(CompanionSurfaceDirective&)> change;
    Failure failure;
  };
  const Case cases[] = {
      {"numbered for another surface",
       [&](auto& d) { d.commandID = {otherSurface, 2}; },
       Failure::attachment{{otherSurface, 2}, SurfaceAttachmentError::directiveCommandMismatch{
                                                  AttachedSurfaceKind::companion, companion_->context.surfaceID, {otherSurface, 2}}}},
      {"from a revision not authorised yet", [&](auto& d) { d = directive(2, besideTarget(-50), true, 6); },
       Failure::executionGate{second, GateFailure::revisionMismatch{5, 6}}},
      {"repeating the shown command", [&](auto& d) { d.commandID = {companion_->context.surfaceID, 1}; },
       Failure::commandOrder{SurfaceCommandOrderError::sequenceNotIncreasing{companion_->context.surfaceID, 1, 1}}},
      {"on the floating overlay layer", [](auto& d) { d.layer = SurfaceLayerIntent::floatingOverlay; },
       Failure::unsupportedLayer{second, SurfaceLayerIntent::floatingOverlay}},
      {"passing the pointer through", [](auto& d) { d.interaction = SurfaceInteractionIntent::passThrough; },
       Failure::unsupportedInteraction{second}},
      {"from a revision below the shown one", [&](auto& d) { d = directive(2, besideTarget(-50), true, 4); },
       Failure::targetProgression{second, CompanionPresentationTargetProgressionFailure::revisionDecreased{5, 4}}},
  };
  for (const Case& c : cases) {
    CompanionSurfaceDirective refused = directive(2, besideTarget(-50), true, 5);
    c.change(refused);
    const auto applied = presenter_->applyDirective(refused);
    ASSERT_FALSE(applied) << c.name;
    EXPECT_EQ(applied.error(), c.failure) << c.name;
    EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, (SurfaceCommandID{companion_->context.surfaceID, 1})) << c.name;
    expectShownAt(shown, c.name);
  }
  // An equal revision passes.
  ASSERT_TRUE(presenter_->applyDirective(directive(2, besideTarget(-50), true, 5)));
  expectShownAt(besideTarget(-50), "equal revision");

  // Revoked: a visible directive is refused, a hidden one matching the scope still hides the panel.
  companion_->gate->revoke(CompanionAttachmentRevocationReason::userClosed);
  const auto afterRevocation = presenter_->applyDirective(directive(3, shown, true, 5));
  ASSERT_FALSE(afterRevocation);
  EXPECT_EQ(afterRevocation.error(), (Failure{Failure::executionGate{
                                         {companion_->context.surfaceID, 3}, GateFailure::revoked{CompanionAttachmentRevocationReason::userClosed}}}));
  ASSERT_TRUE(presenter_->applyDirective(directive(3, shown, false, 5)));
  EXPECT_FALSE(server().frameOf(panelWindow())) << "the hidden panel is still viewable";
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, (SurfaceCommandID{companion_->context.surfaceID, 3}));
}

TEST_F(CompanionPresenterDisplayTest, WithoutHandlerOrShownPanelNothingIsMade) {
  ASSERT_NO_FATAL_FAILURE(makePresenter(0, false));
  const auto unhandled = presenter_->applyDirective(directive(1, besideTarget()));
  ASSERT_FALSE(unhandled);
  EXPECT_EQ(unhandled.error(), (Failure{Failure::interactionHandlerMissing{{companion_->context.surfaceID, 1}}}));
  EXPECT_EQ(presenter_->ownedPanel(), nullptr);
  const auto hidden = presenter_->applyDirective(directive(1, besideTarget(), false));
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error(), (Failure{Failure::visiblePanelMissing{{companion_->context.surfaceID, 1}}}));
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, std::nullopt);
  const auto unfocused = presenter_->makeDesktopPanelKey();
  ASSERT_FALSE(unfocused);
  EXPECT_EQ(unfocused.error(), (Failure{Failure::desktopInteractionPanelMissing{}}));
  // The state is kept for the panel to come.
  ASSERT_TRUE(presenter_->updateTargetApplicationState(CompanionTargetApplicationState::active));
  EXPECT_EQ(presenter_->targetApplicationState(), CompanionTargetApplicationState::active);
}

TEST_F(CompanionPresenterDisplayTest, FrameOffTheDisplayParksThePanelAndAHiddenDirectiveKeepsItForTheNext) {
  ASSERT_NO_FATAL_FAILURE(makePresenter());
  const auto topology = ScreenDesktopTopologyProvider(applications_).currentTopology();
  ASSERT_TRUE(topology);
  ASSERT_EQ(topology->displays.size(), 1u);
  const int screenWidth = int(topology->displays[0].frame.rawValue.width);
  const ScreenFrame beyond{screenWidth + 100, 200, kPanelWidth, kPanelHeight};
  ASSERT_TRUE(presenter_->applyDirective(directive(1, beyond)));
  ASSERT_NE(presenter_->ownedPanel(), nullptr);
  EXPECT_FALSE(server().frameOf(panelWindow())) << "a parked panel is viewable";
  EXPECT_EQ(presenter_->visibleDesktopPanelLevel(), std::nullopt);

  // 40 pixels on the display: the window is that part, the viewport keeps the whole frame.
  const ScreenFrame overEdge{screenWidth - 40, 200, kPanelWidth, kPanelHeight};
  ASSERT_TRUE(presenter_->applyDirective(directive(2, overEdge)));
  expectShownAt({screenWidth - 40, 200, 40, kPanelHeight}, "40 pixels on the display");
  EXPECT_EQ(presenter_->ownedPanel()->attachmentFrame(), globalFrameOf(overEdge));
  EXPECT_TRUE(directlyAbove(targetWindow_));
  EXPECT_EQ(presenter_->visibleContentWidth(CompanionPresentationMode::desktopAttachment), kPanelWidth - 40.0);

  // Hidden: ordered out, still owned with the hidden directive; a later one shows the same panel again.
  MacOSCompanionPanel* panel = presenter_->ownedPanel();
  ASSERT_TRUE(presenter_->applyDirective(directive(3, overEdge, false)));
  EXPECT_FALSE(server().frameOf(panelWindow()));
  EXPECT_EQ(presenter_->ownedPanel(), panel);
  EXPECT_FALSE(presenter_->ownedDirective()->visibility.isVisible());
  const auto notVisible = presenter_->makeDesktopPanelKey();
  ASSERT_FALSE(notVisible);
  EXPECT_EQ(notVisible.error(), (Failure{Failure::desktopInteractionPanelNotVisible{panelWindow()}}));
  const ScreenFrame back = besideTarget();
  ASSERT_TRUE(presenter_->applyDirective(directive(4, back)));
  EXPECT_EQ(presenter_->ownedPanel(), panel);
  expectShownAt(back, "shown again");
  EXPECT_TRUE(directlyAbove(targetWindow_));
}

TEST_F(CompanionPresenterDisplayTest, AfterAClickInThePanelTypingLandsInItsFieldAndTheTargetStaysFrontmost) {
  ASSERT_NO_FATAL_FAILURE(makePresenter());
  const ScreenFrame frame = besideTarget();
  ASSERT_TRUE(presenter_->applyDirective(directive(1, frame)));
  ASSERT_NO_FATAL_FAILURE(expectShownAt(frame, "before the click"));
  // The field laid out inside the panel: where it is before that is no place to click.
  GtkWidget* panel = GTK_WIDGET(presenter_->ownedPanel()->window().window());
  graphene_point_t origin{0, 0}, inWindow{0, 0};
  ASSERT_TRUE(testing::pumpUntil([&] {
    return gtk_widget_get_mapped(entry_) && gtk_widget_get_width(entry_) > 0 &&
           gtk_widget_compute_point(entry_, panel, &origin, &inWindow) && inWindow.x >= 0 && inWindow.y >= 0 &&
           inWindow.x + 20 < gtk_widget_get_width(panel) && inWindow.y + 10 < gtk_widget_get_height(panel);
  })) << "the field was not laid out inside the panel (at " << inWindow.x << ", " << inWindow.y << ")";
  ASSERT_TRUE(press(frame.x + int(inWindow.x) + 20, frame.y + int(inWindow.y) + 10));
  EXPECT_TRUE(testing::pumpUntil([&] { return !interactions_.empty(); }));
  EXPECT_EQ(interactions_, std::vector<std::string>{"clicked"});
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"type", "--delay", "20", "hello"}));
  EXPECT_TRUE(testing::pumpUntil([&] { return std::string(gtk_editable_get_text(GTK_EDITABLE(entry_))) == "hello"; }))
      << "the field holds \"" << gtk_editable_get_text(GTK_EDITABLE(entry_)) << "\"";
  EXPECT_EQ(frontmostApplication(), target_->processID()) << "the panel's application became the frontmost one";
  EXPECT_NE(server().activeWindow(), panelWindow()) << "the window manager made the panel active";
  EXPECT_TRUE(directlyAbove(targetWindow_));

  // The coordinator's own request: key, not main, and not reported back as the panel becoming key.
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowfocus", "--sync", std::to_string(targetWindow_)}));
  ASSERT_TRUE(testing::pumpUntil([&] { return !presenter_->ownedPanel()->isKeyWindow(); }));
  interactions_.clear();
  ASSERT_TRUE(presenter_->makeDesktopPanelKey());
  EXPECT_TRUE(presenter_->ownedPanel()->window().read().hasInputFocus);
  testing::pumpFor(200ms);
  EXPECT_TRUE(interactions_.empty()) << interactions_.front();

  // A drag of the header's empty space reaches the coordinator through the presenter.
  const int x = frame.x + 300, y = frame.y + 16 + 20;
  ASSERT_TRUE(drag(x, y, 30, 20));
  ASSERT_TRUE(testing::pumpUntil([&] { return !interactions_.empty() && interactions_.back().starts_with("dragEnded"); }))
      << (interactions_.empty() ? "nothing" : interactions_.back());
  EXPECT_EQ(interactions_.back(), "dragEnded 30,20");
}

// While the person holds the primary button (dragging the target), an origin change asks the group move
// first; X11 has none, so the committer turns itself off and the ordinary move still places the panel.
TEST_F(CompanionPresenterDisplayTest, AnOriginChangeWithTheButtonHeldStillMovesThePanelWithoutTheGroupMove) {
  ASSERT_NO_FATAL_FAILURE(makePresenter());
  ASSERT_TRUE(presenter_->applyDirective(directive(1, besideTarget())));
  ASSERT_FALSE(committer_.accelerationDisabled());
  // Held over the bare desktop, where a press starts nothing.
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"mousemove", "5", "5", "mousedown", "1"}));
  const ScreenFrame moved = besideTarget(25);
  const auto applied = presenter_->applyDirective(directive(2, moved));
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"mouseup", "1"}));
  ASSERT_TRUE(applied);
  expectShownAt(moved, "moved with the button held");
  EXPECT_TRUE(committer_.accelerationDisabled());
  EXPECT_TRUE(directlyAbove(targetWindow_));
}

TEST_F(CompanionPresenterDisplayTest, ADisplayThatCannotBeResolvedRefusesTheDirectiveBeforeAPanelIsMade) {
  const auto topology = ScreenDesktopTopologyProvider(applications_).currentTopology();
  ASSERT_TRUE(topology);
  const std::uint32_t display = topology->displays.at(0).displayID;
  const WindowIdentity unknown{targetWindow_, 0};
  struct Case {
    const char* name;
    std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplay;
    std::expected<DesktopTopology, DisplayTopologyError> topology;
    Failure failure;
  };
  const Case cases[] = {
      {"the window server names no display", std::unexpected(WindowManagedDisplayFailure::queryFailed{unknown}), *topology,
       Failure::managedDisplay{WindowManagedDisplayFailure::queryFailed{unknown}}},
      {"the topology cannot be read", display, std::unexpected(DisplayTopologyError::noDisplays{}),
       Failure::displayTopology{DisplayTopologyError::noDisplays{}}},
      {"the display is not in the topology", display + 7, *topology,
       Failure::managedDisplay{WindowManagedDisplayFailure::displayNotInTopology{display + 7}}},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(makePresenter(0, true, std::make_shared<ScriptedManagedDisplay>(c.managedDisplay),
                                          std::make_shared<ScriptedTopology>(c.topology)));
    const auto applied = presenter_->applyDirective(directive(1, besideTarget()));
    ASSERT_FALSE(applied) << c.name;
    EXPECT_EQ(applied.error(), c.failure) << c.name;
    EXPECT_EQ(presenter_->ownedPanel(), nullptr) << c.name;
    EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, std::nullopt) << c.name;
  }
}

// Shown, then made the active window by another client: the next directive moves the panel, fails its
// check, and is the one recorded for the next progression check; the cursor stays.
TEST_F(CompanionPresenterDisplayTest, APanelThatBecameTheActiveWindowFailsItsCheckWithTheDirectiveRecorded) {
  ASSERT_NO_FATAL_FAILURE(makePresenter());
  ASSERT_TRUE(presenter_->applyDirective(directive(1, besideTarget())));
  setActiveWindow(panelWindow());
  ASSERT_TRUE(testing::pumpUntil([&] { return server().activeWindow() == panelWindow(); }));
  const auto applied = presenter_->applyDirective(directive(2, besideTarget(-40)));
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error(), (Failure{Failure::panelBecameMainOrTargetWasLost{{companion_->context.surfaceID, 2}}}));
  EXPECT_EQ(presenter_->ownedDirective()->commandID, (SurfaceCommandID{companion_->context.surfaceID, 2}));
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, (SurfaceCommandID{companion_->context.surfaceID, 1}));
  expectShownAt(besideTarget(-40), "moved before its check");
}

// The target's window gone: the normal level is taken directly above it, so leaving the floating level
// fails as an ordering the X server refused; showing the hidden panel again finds no display for it.
TEST_F(CompanionPresenterDisplayTest, AGoneTargetFailsTheOrderingAndTheNewStateStaysStored) {
  ASSERT_NO_FATAL_FAILURE(makePresenter());
  ASSERT_TRUE(presenter_->updateTargetApplicationState(CompanionTargetApplicationState::active));
  ASSERT_TRUE(presenter_->applyDirective(directive(1, besideTarget())));
  ASSERT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::floating);
  const ScreenFrame frame = besideTarget();
  ASSERT_TRUE(target_->expectOk("close target"));
  ASSERT_TRUE(testing::pumpUntil([&] { return !server().exists(targetWindow_); }));
  const auto inactive = presenter_->updateTargetApplicationState(CompanionTargetApplicationState::inactive);
  ASSERT_FALSE(inactive);
  EXPECT_EQ(inactive.error(), (Failure{Failure::windowOrdering{{companion_->context.surfaceID, 1},
                                                                 CompanionWindowOrderingFailure::orderRejected{3}}}));
  EXPECT_EQ(presenter_->targetApplicationState(), CompanionTargetApplicationState::inactive);

  ASSERT_TRUE(presenter_->applyDirective(directive(2, frame, false)));
  const auto shown = presenter_->applyDirective(directive(3, frame));
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), (Failure{Failure::managedDisplay{WindowManagedDisplayFailure::queryFailed{companion_->context.resolvedIdentity}}}));
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, (SurfaceCommandID{companion_->context.surfaceID, 2}));
}

// The content is the panel's logical width less its left and right shadow margins (16 + 24); a panel
// no wider than its margins has no content width to tell.
TEST_F(CompanionPresenterDisplayTest, ContentWidthIsTheLogicalWidthLessTheMarginsAndNoneWithoutRoom) {
  ASSERT_NO_FATAL_FAILURE(makePresenter());
  const struct {
    int width;
    std::expected<double, Failure> contentWidth;
  } cases[] = {
      {430, 390.0},
      {41, 1.0},
      {40, std::unexpected(Failure::visibleContentWidthInvalid{CompanionPresentationMode::desktopAttachment, 0})},
      {30, std::unexpected(Failure::visibleContentWidthInvalid{CompanionPresentationMode::desktopAttachment, -10})},
  };
  std::uint64_t sequence = 0;
  for (const auto& c : cases) {
    ScreenFrame frame = besideTarget();
    frame.width = c.width;
    ASSERT_TRUE(presenter_->applyDirective(directive(++sequence, frame))) << c.width;
    EXPECT_EQ(presenter_->visibleContentWidth(CompanionPresentationMode::desktopAttachment), c.contentWidth) << c.width;
  }
}

// A Debian editor as the other application: the panel goes directly above its window, floats while the
// editor is active and comes back above its window when it is not.
TEST_F(CompanionPresenterDisplayTest, OverADebianEditorThePanelStacksDirectlyAboveItsWindow) {
  testing::DebianEditor editor;
  ScreenFrame frame;
  ASSERT_NO_FATAL_FAILURE(showBesideEditor(editor, frame));
  const std::uint32_t editorWindow = editor.window();
  expectShownAt(frame, "beside the editor");
  EXPECT_TRUE(directlyAbove(editorWindow));
  ASSERT_TRUE(presenter_->updateTargetApplicationState(CompanionTargetApplicationState::active));
  EXPECT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::floating);
  ASSERT_TRUE(presenter_->updateTargetApplicationState(CompanionTargetApplicationState::inactive));
  EXPECT_TRUE(directlyAbove(editorWindow));
  presenter_.reset();
}

// The attachment picker of the companion's page, asked from the panel beside a Debian editor: the
// presenter hears of the chooser, keeps the panel (floating while the editor was active) directly above the
// editor and below the chooser while it is up, and once the person dismissed it gives the panel the
// keyboard back: what they type next lands in the panel's field, with the editor still frontmost.
TEST_F(CompanionPresenterDisplayTest, AChooserOverTheEditorKeepsThePanelBelowItAndGivesThePanelTheKeyboardBack) {
  testing::DebianEditor editor;
  ScreenFrame frame;
  ASSERT_NO_FATAL_FAILURE(showBesideEditor(editor, frame));
  const std::uint32_t editorWindow = editor.window();
  ASSERT_TRUE(presenter_->updateTargetApplicationState(CompanionTargetApplicationState::active));
  ASSERT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::floating);
  ASSERT_TRUE(testing::pumpUntil([&] { return gtk_widget_get_mapped(entry_); }));

  const std::int32_t editorProcess = std::int32_t(server().cardinals(editorWindow, "_NET_WM_PID").at(0));
  auto picker = std::make_shared<MacOSConversationAttachmentPicker>(MacOSConversationAttachmentPicker::Options{
      .targetWindow = ConversationAttachmentPickerTargetWindow{editorWindow, editorProcess},
      .readTargetGeometry =
          [this](ConversationAttachmentPickerTargetWindow window) {
            return readSystemTargetGeometry(*applications_, *applications_, window);
          },
      .topLeftReferenceMaxY = [this] { return screenHeight(); }});
  boost::asio::io_context pickContext;
  std::optional<ConversationAttachmentPickerResult> result;
  const auto pick = [](std::shared_ptr<MacOSConversationAttachmentPicker> asked,
                       std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor,
                       std::optional<ConversationAttachmentPickerResult>& into) -> boost::asio::awaitable<void> {
    into = co_await asked->pick(ConversationAttachmentPickerKind::filesAndFolders, std::move(anchor));
  };
  foundation::spawnTask(pickContext.get_executor(),
                        pick(picker, std::make_shared<GtkConversationPickerAnchor>(presenter_->ownedPanel()->window().window()),
                             result),
                        "pick from the panel");
  const auto serving = [&](const std::function<bool()>& condition) {
    return [&pickContext, condition] {
      pickContext.restart();
      pickContext.poll();
      return condition();
    };
  };
  const auto chooserWindow = [&] {
    for (const std::uint32_t window : server().clientList()) {
      if (server().text(window, "_NET_WM_NAME") == MacOSConversationAttachmentPicker::kTitle && server().frameOf(window)) {
        return window;
      }
    }
    return std::uint32_t{0};
  };
  std::uint32_t chooser = 0;
  ASSERT_TRUE(testing::pumpUntil(serving([&] { return (chooser = chooserWindow()) != 0; }))) << "no chooser opened";
  EXPECT_TRUE(presenter_->showsChooserOverPanel());
  EXPECT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::normal);
  // Once placed over the editor: the panel directly above the editor, the chooser above the panel.
  EXPECT_TRUE(testing::pumpUntil(serving([&] {
    return directlyAbove(editorWindow) && server().stackingIndexOf(chooser) > server().stackingIndexOf(panelWindow());
  }), 5s)) << "panel " << server().stackingIndexOf(panelWindow()) << ", editor " << server().stackingIndexOf(editorWindow)
           << ", chooser " << server().stackingIndexOf(chooser);

  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowfocus", "--sync", std::to_string(chooser)}));
  // The window manager slow to handle the chooser's end, as on a loaded machine: stopped while the person
  // dismisses it, it hands the keyboard to its next window only once it goes on. Asked for before then,
  // the keyboard would go from the panel to that window.
  const auto windowManager = server().cardinals(server().root(), "_OPENBOX_PID");
  ASSERT_EQ(windowManager.size(), 1u) << "the window manager names no process";
  struct Paused {
    pid_t process;
    ~Paused() { (void)::kill(process, SIGCONT); }
  } paused{pid_t(windowManager.front())};
  ASSERT_EQ(::kill(paused.process, SIGSTOP), 0);
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"key", "Escape"}));
  ASSERT_TRUE(testing::pumpUntil(serving([&] { return !server().frameOf(chooser); }))) << "the chooser stayed";
  ASSERT_EQ(::kill(paused.process, SIGCONT), 0);
  ASSERT_TRUE(testing::pumpUntil(serving([&] { return result.has_value(); }))) << "the pick never ended";
  EXPECT_TRUE(std::holds_alternative<ConversationAttachmentPickerResult::Cancelled>(result->value));
  EXPECT_FALSE(presenter_->showsChooserOverPanel());
  EXPECT_TRUE(presenter_->ownedPanel()->window().read().hasInputFocus) << "the panel did not get the keyboard back";
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"type", "--delay", "20", "hello"}));
  EXPECT_TRUE(testing::pumpUntil([&] { return std::string(gtk_editable_get_text(GTK_EDITABLE(entry_))) == "hello"; }))
      << "the field holds \"" << gtk_editable_get_text(GTK_EDITABLE(entry_)) << "\"";
  // The editor's application still the active one: the panel floats again.
  EXPECT_EQ(presenter_->visibleDesktopPanelLevel(), CompanionDesktopPanelLevel::floating);
  EXPECT_NE(server().activeWindow(), panelWindow()) << "the window manager made the panel active";
  presenter_.reset();
}

}  // namespace companion_presenter_display_tests
}  // namespace wayfern
