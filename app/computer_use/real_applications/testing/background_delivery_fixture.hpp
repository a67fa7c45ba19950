#pragma once
// Background input for a Debian application behind the person's window: the person's window, a
// dialog of another application made active as a click would, and what X11 says of the focus
// (`_NET_ACTIVE_WINDOW` and the input focus), which background input must leave where it is; the
// application's elements as its accessibility tree shows them; and a program's outcome of one call.
#include <xcb/xcb.h>

#include <deque>
#include <functional>

#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/record_value.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {

class BackgroundDeliveryOnTheDesktopTest : public RealApplicationOnTheDesktopTest {
 protected:
  // The person's window in front, a dialog of another application, made active as a click would.
  RealApplicationWindow personInFront() {
    const auto person = launch("/usr/bin/zenity", {"--info", "--text=The person's own window"});
    if (::testing::Test::HasFatalFailure()) return person;
    EXPECT_EQ(desktop_->activateWindow(person.windowID), 0);
    EXPECT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == person.windowID && holdsInputFocus(person.windowID); },
                                 std::chrono::seconds(10)))
        << "the person's window never took the focus";
    return person;
  }

  // Whether the X input focus is on `window` or inside it (GTK 3 focuses an input-only child it made).
  bool holdsInputFocus(std::uint32_t window) {
    auto connection = platform::XcbConnection::open(session_->displayName());
    if (!connection) return false;
    auto& opened = **connection;
    const auto deadline = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
    const auto focus = opened.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(opened.raw()), deadline);
    if (!focus) return false;
    for (xcb_window_t at = (*focus)->focus; at != XCB_NONE && at != opened.root();) {
      if (at == window) return true;
      const auto tree = opened.reply<xcb_query_tree_reply_t>(xcb_query_tree(opened.raw(), at), deadline);
      if (!tree) return false;
      at = (*tree)->parent;
    }
    return false;
  }

  void expectFocusStaysWith(const RealApplicationWindow& person) {
    EXPECT_EQ(desktop_->activeWindow(), person.windowID) << "the active window moved";
    EXPECT_TRUE(holdsInputFocus(person.windowID)) << "the input focus moved";
  }

  // The window's first element of `role` ("AXTextArea": its multi-line text), breadth first.
  std::optional<platform::AccessibilityElement> firstOfRole(const RealApplicationWindow& window,
                                                            const std::string& role = "AXTextArea") {
    return firstWhere(window, [&](const platform::AccessibilityElement& element) {
      return client_->copyAttributeValue(element, "AXRole") == platform::AccessibilityValue::string(role);
    });
  }

  // The window's first element of `role` whose title or value is `name` ("OK", a list row's text).
  std::optional<platform::AccessibilityElement> named(const RealApplicationWindow& window, const std::string& role,
                                                      const std::string& name) {
    return firstWhere(window, [&](const platform::AccessibilityElement& element) {
      if (client_->copyAttributeValue(element, "AXRole") != platform::AccessibilityValue::string(role)) return false;
      const auto wanted = platform::AccessibilityValue::string(name);
      return client_->copyAttributeValue(element, "AXTitle") == wanted || client_->copyAttributeValue(element, "AXValue") == wanted ||
             client_->copyAttributeValue(element, "AXDescription") == wanted;
    });
  }

  // The window's first element that `matches`, breadth first, once the toolkit has built it: a window can
  // reach the accessibility tree before its contents (a list filled as the application starts).
  std::optional<platform::AccessibilityElement> firstWhere(const RealApplicationWindow& window,
                                                           const std::function<bool(const platform::AccessibilityElement&)>& matches) {
    std::optional<platform::AccessibilityElement> found;
    (void)posted_.runUntil([&] { return (found = walkFor(window, matches)).has_value(); },
                           foundation::testing::kWaitLimit);
    return found;
  }
  std::optional<platform::AccessibilityElement> walkFor(const RealApplicationWindow& window,
                                                        const std::function<bool(const platform::AccessibilityElement&)>& matches) {
    std::deque<platform::AccessibilityElement> pending{window.frame};
    for (int visited = 0; !pending.empty() && visited < 3000; ++visited) {
      auto element = std::move(pending.front());
      pending.pop_front();
      if (matches(element)) return element;
      const auto children = client_->copyAttributeValue(element, "AXChildren");
      const auto list = children ? children->elementArray() : std::nullopt;
      if (list) pending.insert(pending.end(), list->begin(), list->end());
    }
    return std::nullopt;
  }

  std::string textOf(const platform::AccessibilityElement& element) {
    const auto value = client_->copyAttributeValue(element, "AXValue");
    const auto* text = value ? value->as<std::string>() : nullptr;
    return text != nullptr ? *text : "(no text)";
  }

  // The middle of an element in points from the window's top-left, as a program names a focus point.
  std::string windowPointOf(const RealApplicationWindow& window, const platform::AccessibilityElement& element) {
    const auto value = client_->copyAttributeValue(element, "AXFrame");
    const auto* frame = value ? value->as<platform::DesktopRect>() : nullptr;
    const auto records = desktop_->copyWindowRecords(window.windowID);
    const auto* bounds = records && records->size() == 1 ? records->front().find(platform::window_record_key::bounds) : nullptr;
    const auto origin = bounds != nullptr ? platform::rectFromBoundsRecord(*bounds) : std::nullopt;
    if (frame == nullptr || !origin) return "null";
    return "[" + std::to_string(frame->x + frame->width / 2 - origin->x) + ", " + std::to_string(frame->y + frame->height / 2 - origin->y) + "]";
  }

  // Runs `call` (an awaited call on `w`) in a program and answers what it emitted: "done", or the
  // failure's code and evidence.
  std::string outcomeOf(const RealApplicationWindow& window, const std::string& call) {
    const auto answer = programOn(window, "try { await " + call + "; emit('outcome \"done\"'); }\n"
                                          "catch (error) { emit('outcome ' + JSON.stringify(JSON.stringify({ code: error.code, "
                                          "evidence: error.evidence, message: String(error.message) }))); }\n");
    const auto outcome = emitted(answer, "outcome");
    const auto* text = outcome.ifString();
    return text != nullptr ? *text : "no outcome: " + joined(answer);
  }
};

}  // namespace wayfern
