// Foreground keys reach the target or nothing: while a window of another process holds the input focus
// inside a Debian editor's window (as an embedded window of another program does), the editor's window
// stays the active one, and foreground typing fails typed before it posts a key into that window; while
// another client holds the keyboard frozen, typing stops at the first key the server does not take.
#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <thread>

#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
// A window of this process inside `parent` that takes the input focus back whenever it loses it, and
// counts the keys it gets.
class FocusHoldingWindow {
 public:
  FocusHoldingWindow(const std::string& displayName, std::uint32_t parent) : connection_(xcb_connect(displayName.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_) != 0) return;
    window_ = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, parent, 0, 0, 24, 24, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_map_window(connection_, window_);
    takeFocus();
    thread_ = std::thread([this] { run(); });
  }
  ~FocusHoldingWindow() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(connection_);
  }
  FocusHoldingWindow(const FocusHoldingWindow&) = delete;
  FocusHoldingWindow& operator=(const FocusHoldingWindow&) = delete;

  bool holdsFocus() const { return focused_; }
  int keys() const { return keys_; }

 private:
  void takeFocus() {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
  }

  void run() {
    while (!stopping_ && xcb_connection_has_error(connection_) == 0) {
      auto* event = xcb_poll_for_event(connection_);
      if (event == nullptr) {
        // Woken by the next event, or after a while to see whether to stop.
        pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&readable, 1, 20);
        continue;
      }
      const auto type = event->response_type & 0x7F;
      if (type == XCB_KEY_PRESS) ++keys_;
      if (type == XCB_FOCUS_IN) focused_ = true;
      if (type == XCB_FOCUS_OUT) {
        focused_ = false;
        takeFocus();
      }
      std::free(event);
    }
  }

  xcb_connection_t* connection_;
  xcb_window_t window_ = XCB_NONE;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> focused_{false};
  std::atomic<int> keys_{0};
  std::thread thread_;
};

// Another client's keyboard grab that freezes the keyboard: the server takes no key until it ends.
class FrozenKeyboard {
 public:
  explicit FrozenKeyboard(const std::string& displayName) : connection_(xcb_connect(displayName.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_) != 0) return;
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    auto* reply = xcb_grab_keyboard_reply(
        connection_, xcb_grab_keyboard(connection_, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC), nullptr);
    frozen_ = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
  }
  ~FrozenKeyboard() { xcb_disconnect(connection_); }
  FrozenKeyboard(const FrozenKeyboard&) = delete;
  FrozenKeyboard& operator=(const FrozenKeyboard&) = delete;

  bool frozen() const { return frozen_; }
  // The keys held back go on to the focus.
  void thaw() {
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
  }

 private:
  xcb_connection_t* connection_;
  bool frozen_ = false;
};

struct GatedEditor {
  std::string name;
  std::string path;
  friend void PrintTo(const GatedEditor& editor, std::ostream* out) { *out << editor.path; }
};

class KeyboardGateOnTheDesktopTest : public RealApplicationOnTheDesktopTest, public ::testing::WithParamInterface<GatedEditor> {};

TEST_P(KeyboardGateOnTheDesktopTest, PostsNoKeyWhileAnotherProcessHoldsTheFocusInsideTheWindow) {
  const auto editor = launch(GetParam().path);
  ASSERT_FALSE(HasFatalFailure());
  activate(editor.windowID);
  ASSERT_FALSE(HasFatalFailure());
  const FocusHoldingWindow intruder(session_->displayName(), editor.windowID);
  ASSERT_TRUE(posted_.runUntil([&] { return intruder.holdsFocus(); }, kWaitLimit))
      << "the window inside the editor never took the input focus";
  ASSERT_EQ(desktop_->activeWindow(), editor.windowID) << "the window manager moved the active window away from the editor";

  const auto typed = programOn(editor,
                               "try { await w.typeText('abc', { delivery: 'foreground' }); emit('outcome \"done\"'); }\n"
                               "catch (error) { emit('outcome ' + JSON.stringify(JSON.stringify({ code: error.code, "
                               "evidence: error.evidence }))); }\n");
  const auto outcome = emitted(typed, "outcome");
  const auto* text = outcome.ifString();
  ASSERT_NE(text, nullptr) << joined(typed);
  EXPECT_NE(text->find("foregroundApplicationMismatch"), std::string::npos) << *text;
  EXPECT_EQ(intruder.keys(), 0) << "keys reached the other process's window";
  EXPECT_EQ(documentText(editor), "");
}

TEST_P(KeyboardGateOnTheDesktopTest, StopsAtTheFirstKeyTheServerDoesNotTake) {
  const auto editor = launch(GetParam().path);
  ASSERT_FALSE(HasFatalFailure());
  activate(editor.windowID);
  ASSERT_FALSE(HasFatalFailure());
  FrozenKeyboard keyboard(session_->displayName());
  ASSERT_TRUE(keyboard.frozen());

  const auto typed = programOn(editor,
                               "try { await w.typeText('abc', { delivery: 'foreground' }); emit('outcome \"done\"'); }\n"
                               "catch (error) { emit('outcome ' + JSON.stringify(error.code)); }\n");
  keyboard.thaw();
  // The key the server held back arrives once the grab ends; the keys after it were never posted.
  EXPECT_TRUE(posted_.runUntil([&] { return documentText(editor) == "a"; }, kWaitLimit))
      << "the document holds \"" << documentText(editor).value_or("(nothing readable)") << "\"\n" << joined(typed);
}

INSTANTIATE_TEST_SUITE_P(Editors, KeyboardGateOnTheDesktopTest,
                         ::testing::Values(GatedEditor{"mousepad", "/usr/bin/mousepad"},
                                           GatedEditor{"gnomeTextEditor", "/usr/bin/gnome-text-editor"}),
                         [](const auto& parameter) { return parameter.param.name; });

}  // namespace
}  // namespace wayfern
