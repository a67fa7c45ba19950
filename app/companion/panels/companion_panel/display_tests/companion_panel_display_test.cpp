// The companion panel on a desktop of its own (Xvfb, openbox, the accessibility bus), beside the desktop
// target program as the other application: a press in its left margin reaches the target, one on its
// body reaches the panel and gives it the keyboard while the target's application stays the active
// one, a drag of its header reports its steps, and its chrome as a person sees it.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "app/companion/panels/companion_panel/macos_companion_panel.hpp"
#include "app/companion/panels/companion_panel/macos_companion_window_orderer.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

// Last: GDK's X11 header brings Xlib's macros.
#include <gdk/x11/gdkx.h>

#include "app/companion/panels/mascot_overlay/display_tests/debian_editor.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/overlay_desktop_test.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/target_window_desktop_test.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using testing::ScreenFrame;

constexpr int kPanelWidth = 430;
constexpr int kPanelHeight = 600;

std::string describe(const CompanionPanelInteraction& interaction) {
  return std::visit(CaseVisitor{
                        [](const CompanionPanelInteraction::dragBegan& began) {
                          const GeometryRect& r = began.panelFrame.rawValue;
                          return "began " + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," +
                                 std::to_string(int(r.width)) + "," + std::to_string(int(r.height));
                        },
                        [](const CompanionPanelInteraction::dragChanged& changed) {
                          return "changed " + std::to_string(int(changed.translation.width)) + "," +
                                 std::to_string(int(changed.translation.height));
                        },
                        [](const CompanionPanelInteraction::dragEnded& ended) {
                          return "ended " + std::to_string(int(ended.finalTranslation.width)) + "," +
                                 std::to_string(int(ended.finalTranslation.height));
                        },
                        [](const auto&) { return std::string("other"); },
                    },
                    interaction.value);
}

// A window's UTF-8 text property, read over a connection of its own.
std::string windowText(const std::string& displayName, std::uint32_t window, const std::string& property) {
  xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
  auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(property.size()), property.c_str()),
                                     nullptr);
  std::string text;
  if (atom != nullptr) {
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (reply != nullptr && reply->format == 8) {
      text.assign(static_cast<const char*>(xcb_get_property_value(reply)), std::size_t(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
  }
  std::free(atom);
  xcb_disconnect(connection);
  return text;
}

class CompanionPanelDisplayTest : public testing::TargetWindowDesktopTest {
 protected:
  void TearDown() override {
    panel_.reset();
    TargetWindowDesktopTest::TearDown();
  }

  // A panel whose left margin lies over the right part of `beside` (the target unless given), as a
  // companion beside it would.
  void showPanel(std::uint32_t beside = 0, bool reportsInteractions = true) {
    const std::uint32_t window = beside != 0 ? beside : targetWindow_;
    // A loaded machine can let the window server learn of the target after it was made.
    ASSERT_TRUE(testing::pumpUntil([&] { return server().frameOf(window).has_value(); })) << "the target has no frame";
    const ScreenFrame target = *server().frameOf(window);
    panelFrame_ = {target.x + target.width - 200, target.y, kPanelWidth, kPanelHeight};
    entry_ = gtk_entry_new();
    gtk_widget_set_valign(entry_, GTK_ALIGN_START);
    gtk_widget_set_margin_top(entry_, 12);
    gtk_widget_set_margin_start(entry_, 12);
    gtk_widget_set_margin_end(entry_, 12);
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(content), entry_);
    // The header's content: its title, and a button at its right end that takes its own presses.
    GtkWidget* title = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* name = gtk_label_new("Companion");
    gtk_widget_set_margin_start(name, 14);
    gtk_box_append(GTK_BOX(title), name);
    GtkWidget* gap = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_hexpand(gap, TRUE);
    gtk_widget_set_can_target(gap, FALSE);
    gtk_box_append(GTK_BOX(title), gap);
    headerButton_ = gtk_button_new_with_label("New");
    gtk_widget_set_valign(headerButton_, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_end(headerButton_, 8);
    gtk_box_append(GTK_BOX(title), headerButton_);
    auto panel = MacOSCompanionPanel::create({globalFrameOf(panelFrame_),
                                              passthroughInsetsOf(MacOSCompanionPanelVisualMetrics::standard()),
                                              {title, content, nullptr},
                                              reportsInteractions ? std::function<void(const CompanionPanelInteraction&)>(
                                                                        [this](const CompanionPanelInteraction& interaction) {
                                                                          interactions_.push_back(describe(interaction));
                                                                        })
                                                                  : nullptr,
                                              &MacOSCompanionPanelVisualMetrics::standard(),
                                              [this] { return screenHeight(); },
                                              &registry_});
    ASSERT_TRUE(panel) << panel.error();
    panel_ = std::move(*panel);
    panel_->onInteraction = [this] { ++clicks_; };
    panel_->onKeyActivation = [this] { ++keyActivations_; };
    panel_->orderFront();
    ASSERT_TRUE(testing::pumpUntil([&] { return chromeDrawn(); }));
  }
  // Where no compositing manager runs the panel's shape is its body, given on GTK's first frame.
  bool chromeDrawn() {
    if (server().compositingManagerRuns()) return true;
    return !server().shape(panel_->window().windowID(), XCB_SHAPE_SK_BOUNDING).empty();
  }
  std::string targetPresses() {
    const auto answer = target_->command("pointer-presses target");
    return answer ? *answer : answer.error();
  }
  OwnedWindowRegistry registry_;
  std::unique_ptr<MacOSCompanionPanel> panel_;
  ScreenFrame panelFrame_;
  GtkWidget* entry_ = nullptr;
  GtkWidget* headerButton_ = nullptr;
  std::vector<std::string> interactions_;
  int clicks_ = 0;
  int keyActivations_ = 0;
  foundation::testing::TemporaryDirectory directory_;
};

TEST_F(CompanionPanelDisplayTest, MarginPressReachesTheTargetBodyPressThePanelAndTypingLandsInThePanel) {
  ASSERT_NO_FATAL_FAILURE(showPanel());
  ASSERT_EQ(registry_.kindOf(panel_->window().windowID()), OwnedPanelKind::companion);
  (void)targetPresses();
  const int middle = panelFrame_.y + kPanelHeight / 2;
  // 10 pixels inside the left edge: the 16-pixel margin, over the target.
  ASSERT_TRUE(press(panelFrame_.x + 10, middle));
  const std::string throughMargin = targetPresses();
  EXPECT_TRUE(throughMargin.starts_with("ok presses=1 1:")) << throughMargin;
  EXPECT_EQ(clicks_, 0);
  EXPECT_FALSE(panel_->isKeyWindow()) << "a press through the margin made the panel key";
  // 30 pixels inside: the body.
  ASSERT_TRUE(press(panelFrame_.x + 30, middle));
  EXPECT_EQ(targetPresses(), "ok presses=0");
  EXPECT_EQ(clicks_, 1);
  EXPECT_EQ(keyActivations_, 0) << "the click's own key change was reported as a key activation";
  EXPECT_TRUE(panel_->isKeyWindow());
  EXPECT_TRUE(panel_->window().read().hasInputFocus);
  EXPECT_EQ(frontmostApplication(), target_->processID()) << "the panel's application became the frontmost one";

  // A press on the field, then typing: the text lands in the panel; the target stays the active window.
  graphene_point_t origin{0, 0}, inWindow{0, 0};
  ASSERT_TRUE(gtk_widget_compute_point(entry_, GTK_WIDGET(panel_->window().window()), &origin, &inWindow));
  ASSERT_TRUE(press(panelFrame_.x + int(inWindow.x) + 20, panelFrame_.y + int(inWindow.y) + 10));
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"type", "--delay", "20", "hello"}));
  EXPECT_TRUE(testing::pumpUntil([&] { return std::string(gtk_editable_get_text(GTK_EDITABLE(entry_))) == "hello"; }))
      << "the field holds \"" << gtk_editable_get_text(GTK_EDITABLE(entry_)) << "\"";
  EXPECT_EQ(frontmostApplication(), target_->processID());
  EXPECT_NE(server().activeWindow(), panel_->window().windowID()) << "the window manager made the panel active";
  EXPECT_EQ(clicks_, 2);
  EXPECT_EQ(keyActivations_, 0);

  // Ordered out and shown again: the keyboard went with it, and a request of the panel's own takes it
  // back without reporting; while the panel is ordered out it may not take it.
  panel_->orderOut();
  testing::pumpFor(200ms);
  EXPECT_FALSE(panel_->makeKey());
  panel_->orderFront();
  {
    SuppressedKeyRequest request(panel_->keyActivationGate());
    EXPECT_TRUE(panel_->makeKey());
  }
  EXPECT_EQ(keyActivations_, 0);
}

TEST_F(CompanionPanelDisplayTest, TheKeyboardTheCompanionTakesGoesToItsContentOnceItShowsNeverToTheHeader) {
  ASSERT_NO_FATAL_FAILURE(showPanel());
  int headerPresses = 0;
  g_signal_connect_swapped(headerButton_, "clicked", G_CALLBACK(+[](int* presses) { ++*presses; }), &headerPresses);
  // The content still loads when the panel takes the keyboard: the window gives it to the header's button.
  gtk_widget_set_visible(entry_, FALSE);
  {
    SuppressedKeyRequest request(panel_->keyActivationGate());
    ASSERT_TRUE(panel_->makeKey());
  }
  panel_->chrome().giveKeyboardToContent();
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"key", "space"}));
  testing::pumpFor(200ms);
  EXPECT_EQ(headerPresses, 0) << "a key the person typed pressed the header's button";

  gtk_widget_set_visible(entry_, TRUE);
  EXPECT_TRUE(testing::pumpUntil([&] { return gtk_widget_has_focus(gtk_window_get_focus(panel_->window().window())) &&
                                             gtk_widget_is_ancestor(gtk_window_get_focus(panel_->window().window()), entry_); },
                                 3s))
      << "the content never took the keyboard once it showed";
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"type", "--delay", "20", "hello"}));
  EXPECT_TRUE(testing::pumpUntil([&] { return std::string(gtk_editable_get_text(GTK_EDITABLE(entry_))) == "hello"; }))
      << "the field holds \"" << gtk_editable_get_text(GTK_EDITABLE(entry_)) << "\"";
  EXPECT_EQ(headerPresses, 0);

  // Shown already, the content takes it at once from the header's button.
  gtk_widget_grab_focus(headerButton_);
  panel_->chrome().giveKeyboardToContent();
  EXPECT_TRUE(gtk_widget_is_ancestor(gtk_window_get_focus(panel_->window().window()), entry_));
}

TEST_F(CompanionPanelDisplayTest, FocusGivenFromOutsideReportsAKeyActivation) {
  ASSERT_NO_FATAL_FAILURE(showPanel());
  const std::string window = std::to_string(panel_->window().windowID());
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowfocus", "--sync", window}));
  EXPECT_TRUE(testing::pumpUntil([&] { return keyActivations_ == 1; }));
  EXPECT_EQ(clicks_, 0);
  EXPECT_TRUE(panel_->isKeyWindow());
}

// The server answers the panel's own key request late (another client holds it grabbed past the
// panel's wait): the focus that arrives afterwards is still the request's and is not reported.
TEST_F(CompanionPanelDisplayTest, OwnKeyRequestAnsweredLateIsNotReportedAsAKeyActivation) {
  ASSERT_NO_FATAL_FAILURE(showPanel());
  xcb_connection_t* holder = xcb_connect(desktop_.session->displayName().c_str(), nullptr);
  // A round trip: the server did what was sent before it.
  const auto sync = [&] { std::free(xcb_get_input_focus_reply(holder, xcb_get_input_focus(holder), nullptr)); };
  xcb_grab_server(holder);
  sync();
  {
    SuppressedKeyRequest request(panel_->keyActivationGate());
    EXPECT_FALSE(panel_->makeKey()) << "the server answered while another client held it";
  }
  xcb_ungrab_server(holder);
  sync();
  xcb_disconnect(holder);
  EXPECT_TRUE(testing::pumpUntil([&] { return panel_->isKeyWindow(); }));
  testing::pumpFor(200ms);
  EXPECT_EQ(keyActivations_, 0);
}

TEST_F(CompanionPanelDisplayTest, HeaderDragReportsBeganChangedAndEnded) {
  ASSERT_NO_FATAL_FAILURE(showPanel());
  // Empty header space, right of its title.
  const int x = panelFrame_.x + 300, y = panelFrame_.y + 16 + 20;
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool",
                                    {"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "sleep", "0.1",
                                     "mousemove", std::to_string(x + 10), std::to_string(y + 5), "sleep", "0.1",
                                     "mousemove", std::to_string(x + 30), std::to_string(y + 20), "sleep", "0.1",
                                     "mouseup", "1"}));
  testing::pumpFor(300ms);
  const std::string frame = "began " + std::to_string(panelFrame_.x) + "," +
                            std::to_string(int(screenHeight()) - panelFrame_.y - kPanelHeight) + "," +
                            std::to_string(kPanelWidth) + "," + std::to_string(kPanelHeight);
  ASSERT_FALSE(interactions_.empty());
  EXPECT_EQ(interactions_.front(), frame);
  EXPECT_EQ(interactions_.back(), "ended 30,20");
  EXPECT_EQ(interactions_[interactions_.size() - 2], "changed 30,20");
  EXPECT_EQ(clicks_, 1) << "the press on the header is a click on the panel too";

  // Released over the target's window: the press's pointer grab brings the release to the panel.
  interactions_.clear();
  (void)targetPresses();
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool",
                                    {"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "sleep", "0.1",
                                     "mousemove", std::to_string(panelFrame_.x - 150), std::to_string(y), "sleep", "0.1",
                                     "mouseup", "1"}));
  testing::pumpFor(300ms);
  ASSERT_FALSE(interactions_.empty());
  EXPECT_EQ(interactions_.back(), "ended -450,0");
  EXPECT_EQ(targetPresses(), "ok presses=0");

  // A drag that starts on the header's button belongs to the button: the drag surface is beneath it.
  interactions_.clear();
  graphene_point_t origin{0, 0}, button{0, 0};
  ASSERT_TRUE(gtk_widget_compute_point(headerButton_, GTK_WIDGET(panel_->window().window()), &origin, &button));
  const int buttonX = panelFrame_.x + int(button.x) + 10, buttonY = panelFrame_.y + int(button.y) + 8;
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool",
                                    {"mousemove", std::to_string(buttonX), std::to_string(buttonY), "mousedown", "1",
                                     "sleep", "0.1", "mousemove", std::to_string(buttonX - 40), std::to_string(buttonY + 30),
                                     "sleep", "0.1", "mouseup", "1"}));
  testing::pumpFor(300ms);
  EXPECT_TRUE(interactions_.empty()) << interactions_.front();
}

TEST_F(CompanionPanelDisplayTest, HeaderDragWithNobodyToTellChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(showPanel(0, false));
  const int x = panelFrame_.x + 300, y = panelFrame_.y + 16 + 20;
  ASSERT_TRUE(drag(x, y, 30, 20));
  EXPECT_EQ(clicks_, 1);
  EXPECT_TRUE(interactions_.empty());
}

TEST_F(CompanionPanelDisplayTest, OrdererPutsThePanelDirectlyAboveTheTargetOrSaysWhyNot) {
  // Another window of the target's application above the target, then the panel shown above both.
  const auto other = target_->openWindow("other", "Above the target", true);
  ASSERT_TRUE(other) << other.error();
  ASSERT_NO_FATAL_FAILURE(showPanel());
  const std::uint32_t window = panel_->window().windowID();
  ASSERT_GT(server().stackingIndexOf(window), server().stackingIndexOf(*other));
  const MacOSCompanionWindowOrderer orderer;
  ASSERT_TRUE(orderer.orderAbove(*panel_, targetWindow_));
  EXPECT_EQ(server().stackingIndexOf(window), server().stackingIndexOf(targetWindow_) + 1);
  EXPECT_GT(server().stackingIndexOf(*other), server().stackingIndexOf(window));
  EXPECT_EQ(panel_->window().read().level, 0);

  const struct {
    const char* name;
    std::uint32_t target;
    CompanionWindowOrderingFailure failure;
  } refusals[] = {
      {"window 0", 0, CompanionWindowOrderingFailure::invalidTargetWindowID{0}},
      {"a window the server does not know", 0x7ffffff0, CompanionWindowOrderingFailure::orderRejected{3}},
  };
  for (const auto& refusal : refusals) {
    const auto ordered = orderer.orderAbove(*panel_, refusal.target);
    ASSERT_FALSE(ordered) << refusal.name;
    EXPECT_EQ(ordered.error(), refusal.failure) << refusal.name;
    EXPECT_EQ(server().stackingIndexOf(window), server().stackingIndexOf(targetWindow_) + 1) << refusal.name;
  }
  panel_->close();
  const auto closed = orderer.orderAbove(*panel_, targetWindow_);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), CompanionWindowOrderingFailure{CompanionWindowOrderingFailure::invalidPanelWindowID{0}});
}

// A Debian editor as the other application: the panel directly above its window, and a press through
// the margin reaches the editor (its window manager gives it the keyboard, so typing marks its document
// as changed) while presses on the body keep the keyboard in the panel.
TEST_F(CompanionPanelDisplayTest, OverADebianEditorThePanelStacksDirectlyAboveItAndItsMarginPassesPressesToIt) {
  testing::DebianEditor editor;
  ASSERT_NO_FATAL_FAILURE(editor.start(desktop_));
  const std::uint32_t editorWindow = editor.window();
  ASSERT_NO_FATAL_FAILURE(showPanel(editorWindow));
  ASSERT_TRUE(MacOSCompanionWindowOrderer{}.orderAbove(*panel_, editorWindow));
  EXPECT_EQ(server().stackingIndexOf(panel_->window().windowID()), server().stackingIndexOf(editorWindow) + 1);
  const std::string title = windowText(desktop_.session->displayName(), editorWindow, "_NET_WM_NAME");
  ASSERT_FALSE(title.starts_with("*")) << title;

  const int middle = panelFrame_.y + kPanelHeight / 2;
  ASSERT_TRUE(press(panelFrame_.x + 30, middle));
  ASSERT_TRUE(panel_->isKeyWindow());
  ASSERT_TRUE(press(panelFrame_.x + 10, middle));
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"type", "--delay", "20", "abc"}));
  EXPECT_TRUE(testing::pumpUntil([&] { return windowText(desktop_.session->displayName(), editorWindow, "_NET_WM_NAME").starts_with("*"); }))
      << "the editor's title stayed \"" << windowText(desktop_.session->displayName(), editorWindow, "_NET_WM_NAME") << "\"";
  EXPECT_EQ(clicks_, 1);
  EXPECT_FALSE(panel_->isKeyWindow());
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry_)), "");
  panel_.reset();
}

TEST_F(CompanionPanelDisplayTest, ViewportKeepsTheContentAtItsLogicalPlaceWhenThePanelHangsOverTheDisplaysEdge) {
  ASSERT_NO_FATAL_FAILURE(showPanel());
  const double height = screenHeight();
  // Only the display's left edge matters here.
  const GeometryRect display{0, 0, 4000, height};
  const auto chromeOrigin = [&] {
    testing::pumpFor(100ms);
    graphene_point_t origin{0, 0}, placed{0, 0};
    EXPECT_TRUE(gtk_widget_compute_point(panel_->chrome().widget(), GTK_WIDGET(panel_->window().window()), &origin, &placed));
    return std::pair<int, int>{int(placed.x), int(placed.y)};
  };
  // 40 points over the left edge: the window shows the rest, the content sits at x -40 inside it.
  const GeometryRect logical{-40, 200, kPanelWidth, kPanelHeight};
  panel_->setFrame({{0, 200, kPanelWidth - 40, kPanelHeight}});
  panel_->setDisplayViewport(CompanionDisplayViewport{logical, display});
  EXPECT_EQ(chromeOrigin(), (std::pair<int, int>{-40, 0}));
  EXPECT_EQ(panel_->attachmentFrame(), AppKitGlobalRect{logical});
  // The body's visible part takes the pointer: from the display's edge (the left margin is off it).
  const auto input = server().shape(panel_->window().windowID(), XCB_SHAPE_SK_INPUT);
  ASSERT_EQ(input.size(), 1u);
  EXPECT_EQ(input[0].x, 0);
  EXPECT_EQ(input[0].y, 16);
  EXPECT_EQ(input[0].width, kPanelWidth - 40 - 24);
  EXPECT_EQ(input[0].height, kPanelHeight - 16 - 28);
  // Wholly off the display: the content at the window's origin, whatever the window shows.
  panel_->setDisplayViewport(CompanionDisplayViewport{{-2000, 200, kPanelWidth, kPanelHeight}, display});
  EXPECT_EQ(chromeOrigin(), (std::pair<int, int>{0, 0}));
  // No viewport: the content fills the window again.
  panel_->setFrame(globalFrameOf(panelFrame_));
  panel_->setDisplayViewport(std::nullopt);
  EXPECT_EQ(chromeOrigin(), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(gtk_widget_get_width(panel_->chrome().widget()), kPanelWidth);
}

TEST_F(CompanionPanelDisplayTest, FullScreenTileTakesEveryPressAndMayBecomeMainDesktopAttachmentLetsMarginsThrough) {
  ASSERT_NO_FATAL_FAILURE(showPanel());
  (void)targetPresses();
  const int middle = panelFrame_.y + kPanelHeight / 2;
  EXPECT_FALSE(panel_->canBecomeMainWindow());
  panel_->enterFullscreenTileMode();
  const auto fillsTheWindow = [&](xcb_shape_sk_t kind) {
    const auto shape = server().shape(panel_->window().windowID(), kind);
    return shape.size() == 1 && shape[0].x == 0 && shape[0].y == 0 && shape[0].width == kPanelWidth &&
           shape[0].height == kPanelHeight;
  };
  // Drawn again without margins: the window's shape is its whole rectangle once GTK drew the next frame.
  ASSERT_TRUE(testing::pumpUntil([&] { return fillsTheWindow(XCB_SHAPE_SK_BOUNDING); }));
  EXPECT_TRUE(fillsTheWindow(XCB_SHAPE_SK_INPUT));
  EXPECT_TRUE(panel_->canBecomeMainWindow());
  EXPECT_EQ(panel_->shadowAppearanceState()->presentationMode(), CompanionPresentationMode::fullscreenTile);
  ASSERT_TRUE(press(panelFrame_.x + 10, middle));
  EXPECT_EQ(targetPresses(), "ok presses=0");
  EXPECT_TRUE(panel_->isKeyWindow()) << "a press on a tile that is not key makes it key";
  EXPECT_EQ(clicks_, 0) << "a tile reports no click";
  EXPECT_EQ(keyActivations_, 0) << "a tile reports no key activation";
  ASSERT_TRUE(press(panelFrame_.x + 200, middle));
  EXPECT_EQ(clicks_ + keyActivations_, 0) << "a press on a key tile reports nothing";

  panel_->restoreDesktopAttachmentMode();
  EXPECT_FALSE(panel_->canBecomeMainWindow());
  ASSERT_TRUE(press(panelFrame_.x + 10, middle));
  EXPECT_TRUE(targetPresses().starts_with("ok presses=1 ")) << "the margin lets presses through again";
}

TEST_F(CompanionPanelDisplayTest, ChromeLightAndDarkWithAndWithoutACompositingManager) {
  const char* kept = std::getenv("CT_COMPANION_PANEL_SCREENSHOTS");
  const std::filesystem::path folder = kept != nullptr && *kept != '\0' ? std::filesystem::path(kept) : directory_.path();
  ASSERT_NO_FATAL_FAILURE(showPanel());
  std::optional<platform::ChildProcess> compositor;
  for (const bool composited : {false, true}) {
    if (composited) {
      auto started = platform::ChildProcess::spawn("/usr/bin/xcompmgr", {}, desktop_.session->clientEnvironment());
      ASSERT_TRUE(started);
      compositor.emplace(std::move(*started));
      ASSERT_TRUE(testing::pumpUntil([&] { return server().compositingManagerRuns(); }));
      testing::pumpFor(300ms);
      const std::uint32_t window = panel_->window().windowID();
      const auto shape = server().shape(window, XCB_SHAPE_SK_BOUNDING);
      EXPECT_EQ(server().depthOf(window), 32);
      ASSERT_EQ(shape.size(), 1u) << "composited: the whole rectangle blends, shadow included";
      EXPECT_EQ(shape[0].width, kPanelWidth);
      EXPECT_EQ(shape[0].height, kPanelHeight);
    }
    for (const bool dark : {false, true}) {
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
      panel_->shadowAppearanceState()->setTargetApplicationIsActive(dark);
      testing::pumpFor(500ms);
      const std::string name = std::string("companion-panel-") + (dark ? "dark" : "light") +
                               (composited ? "-composited" : "-uncomposited") + ".png";
      const auto file = testing::screenshot(*desktop_.session, name, folder);
      EXPECT_TRUE(std::filesystem::exists(file)) << file;
      // The body's header row, 40 pixels in: white when light, the theme's under-page grey when dark. The
      // screen's file is read again while the server is still writing it (a loaded machine).
      std::optional<std::uint32_t> header;
      ASSERT_TRUE(testing::pumpUntil([&] {
        header = testing::ScreenPixels(*desktop_.session).at(panelFrame_.x + 60, panelFrame_.y + 16 + 20);
        return header.has_value();
      }, 5s)) << "the screen could not be read at the panel's header";
      EXPECT_EQ(*header == 0xFFFFFF, !dark) << std::hex << *header << " " << name;
    }
  }
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  (void)compositor->sendSignal(SIGTERM);
  (void)compositor->waitForExit(kWaitLimit);
}

}  // namespace
}  // namespace wayfern
