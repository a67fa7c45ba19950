// A pick asked from a companion panel (one of our override-redirect windows) beside a mousepad window,
// on a desktop of the test's own (Xvfb, openbox): the chooser centred over mousepad inside the screen's
// visible frame, the panel directly above mousepad and below the chooser while it is up, and the panel
// above mousepad again once the chooser was dismissed with Escape.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <optional>

#include "app/conversation/desktop_services/picker/gtk_conversation_picker_anchor.hpp"
#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker.hpp"
#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker_system_geometry.hpp"
#include "app/conversation/desktop_services/picker/testing/editor_on_desktop.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

// Last: GDK's X11 header brings Xlib's macros.
#include <gdk/x11/gdkx.h>

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using Result = ConversationAttachmentPickerResult;

boost::asio::awaitable<void> pickInto(std::shared_ptr<MacOSConversationAttachmentPicker> picker,
                                      std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor,
                                      std::optional<Result>& result) {
  result = co_await picker->pick(ConversationAttachmentPickerKind::filesAndFolders, std::move(anchor));
}

struct Frame {
  int x = 0, y = 0, width = 0, height = 0;
};

class CompanionPickerDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = session->release();
    ::setenv("DISPLAY", session_->displayName().c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("GTK_A11Y", "none", 1);
    ASSERT_TRUE(gtk_init_check());
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(session_, nullptr);
    display_ = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    ASSERT_NO_FATAL_FAILURE(
        editor_.start(*session_, posted_.poster(), [this](const auto& done) { return iterateUntil(done, 30s); }));
    desktop_ = &editor_.desktop();
    target_ = editor_.window();
    ASSERT_TRUE(xdotool({"windowsize", "--sync", std::to_string(target_), "900", "700"}));
    ASSERT_TRUE(xdotool({"windowmove", "--sync", std::to_string(target_), "500", "200"}));
    iterateUntil([] { return false; }, 300ms);
    // The companion's panel: override-redirect before its first map, beside mousepad.
    panel_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_decorated(panel_, FALSE);
    gtk_window_set_default_size(panel_, 300, 600);
    gtk_window_set_child(panel_, gtk_label_new("Companion"));
    gtk_widget_realize(GTK_WIDGET(panel_));
    const Window panelID = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(panel_)));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display_, panelID, CWOverrideRedirect, &attributes);
    XMoveWindow(display_, panelID, 180, 200);
    gtk_window_present(panel_);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(panel_)); }));
    XRaiseWindow(display_, panelID);
    anchor_ = std::make_shared<GtkConversationPickerAnchor>(panel_);
  }
  void TearDown() override {
    if (panel_) gtk_window_destroy(panel_);
    iterateUntil([] { return false; }, 200ms);
    if (HasFailure()) std::cerr << session_->logs();
  }

  bool iterateUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      io_.restart();
      io_.poll();
      posted_.runQueued();
      g_usleep(2'000);
    }
    return true;
  }
  bool xdotool(const std::vector<std::string>& arguments) {
    auto tool = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"), arguments,
                                              session_->clientEnvironment());
    if (!tool) return false;
    std::optional<platform::ChildTermination> ended;
    iterateUntil(
        [&] {
          auto wait = tool->waitForExit(0ms);
          if (wait && *wait) ended = *wait;
          return ended.has_value();
        },
        10s);
    return ended && *ended == platform::ChildTermination{platform::ChildTermination::Kind::exited, 0};
  }
  std::shared_ptr<MacOSConversationAttachmentPicker> pickerFor(
      std::optional<ConversationAttachmentPickerTargetWindow> target) {
    MacOSConversationAttachmentPicker::Options options;
    options.targetWindow = target;
    options.readTargetGeometry = [this](ConversationAttachmentPickerTargetWindow window) {
      return readSystemTargetGeometry(*desktop_, *desktop_, window);
    };
    return std::make_shared<MacOSConversationAttachmentPicker>(std::move(options));
  }
  void startPick(std::shared_ptr<MacOSConversationAttachmentPicker> picker) {
    foundation::spawnTask(io_.get_executor(), pickInto(std::move(picker), anchor_, result_), "pick under test",
                          stop_.slot());
    io_.poll();
  }
  // The root's child holding `window`, and its place among the root's children (bottom first).
  Window topLevelOf(Window window) {
    for (Window current = window;;) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display_, current, &root, &parent, &children, &count)) return 0;
      if (children) XFree(children);
      if (parent == root) return current;
      current = parent;
    }
  }
  int stackingIndexOf(Window window) {
    const Window top = topLevelOf(window);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    int index = -1;
    for (unsigned int position = 0; position < count; ++position) {
      if (children[position] == top) index = int(position);
    }
    if (children) XFree(children);
    return index;
  }
  Frame frameOf(Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, topLevelOf(window), &attributes);
    return {attributes.x, attributes.y, attributes.width, attributes.height};
  }
  Window chooserWindow() {
    GListModel* toplevels = gtk_window_get_toplevels();
    Window found = 0;
    for (guint index = 0; index < g_list_model_get_n_items(toplevels) && !found; ++index) {
      auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
      const char* title = gtk_window_get_title(window);
      if (title && std::string(title) == MacOSConversationAttachmentPicker::kTitle &&
          gtk_widget_get_mapped(GTK_WIDGET(window))) {
        found = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
      }
      g_object_unref(window);
    }
    return found;
  }
  Window panelID() { return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(panel_))); }

  static inline platform::testing::DesktopSession* session_ = nullptr;
  boost::asio::cancellation_signal stop_;
  boost::asio::io_context io_;
  platform::testing::PostedWork posted_;
  Display* display_ = nullptr;
  testing::EditorOnDesktop editor_;
  platform::X11Desktop* desktop_ = nullptr;
  std::uint32_t target_ = 0;
  GtkWindow* panel_ = nullptr;
  std::shared_ptr<GtkConversationPickerAnchor> anchor_;
  std::optional<Result> result_;
};

TEST_F(CompanionPickerDisplayTest, TheChooserOpensCentredOverTheTargetAndThePanelReturnsAboveTheTarget) {
  const auto presentation = readSystemTargetGeometry(*desktop_, *desktop_, {target_, editor_.processID()});
  ASSERT_TRUE(presentation) << foundation::caseName(presentation.error());
  startPick(pickerFor(ConversationAttachmentPickerTargetWindow{target_, editor_.processID()}));
  Window chooser = 0;
  ASSERT_TRUE(iterateUntil([&] { return (chooser = chooserWindow()) != 0; }));
  // Placed once the window manager framed it: centred over mousepad's frame within the visible frame.
  const double screenHeight = DisplayHeight(display_, DefaultScreen(display_));
  std::optional<GeometryRect> expected;
  const bool placed = iterateUntil(
      [&] {
        const Frame frame = frameOf(chooser);
        expected = centeredPanelFrame(*presentation, frame.width, frame.height);
        return std::abs(frame.x - expected->x) <= 1 && std::abs(frame.y - (screenHeight - expected->maxY())) <= 1;
      },
      5s);
  const Frame shown = frameOf(chooser);
  EXPECT_TRUE(placed) << "chooser at " << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height
                      << ", expected " << expected->x << "," << screenHeight - expected->maxY();
  // The panel directly above mousepad's frame, the chooser above the panel.
  EXPECT_EQ(stackingIndexOf(panelID()), stackingIndexOf(target_) + 1);
  EXPECT_GT(stackingIndexOf(chooser), stackingIndexOf(panelID()));

  ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(chooser)}));
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  ASSERT_TRUE(iterateUntil([&] { return result_.has_value(); }));
  EXPECT_TRUE(std::holds_alternative<Result::Cancelled>(result_->value));
  iterateUntil([] { return false; }, 300ms);
  EXPECT_EQ(stackingIndexOf(panelID()), stackingIndexOf(target_) + 1);
}

TEST_F(CompanionPickerDisplayTest, APanelWithoutAReadableTargetShowsNoChooser) {
  const auto failure = Result{Result::Failed{ConversationAttachmentPickerFailure::targetWindowUnavailable}};
  for (const auto& target : {std::optional<ConversationAttachmentPickerTargetWindow>{},
                             std::optional{ConversationAttachmentPickerTargetWindow{target_, 1}}}) {
    result_.reset();
    startPick(pickerFor(target));
    ASSERT_TRUE(iterateUntil([&] { return result_.has_value(); }));
    EXPECT_EQ(*result_, failure);
    EXPECT_EQ(chooserWindow(), 0u);
  }
}

}  // namespace
}  // namespace wayfern
