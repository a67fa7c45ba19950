// End to end on a display of the test's own: a GTK 3 dialog (zenity --forms) whose combo box's list a
// press opens. The open list holds the keyboard and reads over AT-SPI as the application's active
// window, but the window manager keeps no record of it: the application's focused window stays the
// dialog, whose window number it answers.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/posted_work.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

std::vector<AccessibilityElement> elementsOf(const AccessibilityResult<AccessibilityValue>& value) {
  return value ? value->elementArray().value_or(std::vector<AccessibilityElement>{}) : std::vector<AccessibilityElement>{};
}

// The first element under `root`, breadth first, whose role is `role`.
std::optional<AccessibilityElement> firstOfRole(AccessibilityClient& client, const AccessibilityElement& root,
                                                const std::string& role) {
  std::deque<AccessibilityElement> queue{root};
  for (int visited = 0; !queue.empty() && visited < 500; ++visited) {
    const auto element = queue.front();
    queue.pop_front();
    const auto read = client.copyAttributeValue(element, "AXRole");
    if (read && read->as<std::string>() != nullptr && *read->as<std::string>() == role) return element;
    for (const auto& child : elementsOf(client.copyAttributeValue(element, "AXChildren"))) queue.push_back(child);
  }
  return std::nullopt;
}

TEST(AtspiPopupFocusTest, TheFocusedWindowOfADialogWhoseComboBoxListIsOpenIsTheDialog) {
  auto session = testing::DesktopSession::start();
  ASSERT_TRUE(session) << session.error();
  auto opened = AtspiAccessibilityClient::open(
      {(*session)->sessionBusAddress(), (*session)->displayName(), [](std::function<void()>) {}, nullptr, nullptr, 5s});
  ASSERT_TRUE(opened) << opened.error();
  auto& client = **opened;
  ASSERT_TRUE(client.isProcessTrusted()) << client.busFailure();
  auto form = testing::RealApplication::start(**session, "/usr/bin/zenity",
                                              {"--forms", "--title=Popup focus", "--add-combo=Fruit",
                                               "--combo-values=apple|banana|cherry"});
  ASSERT_TRUE(form) << form.error();
  const auto found = (*form)->findWindow(client, "Popup focus", 60s);
  ASSERT_TRUE(found) << "the form never showed in the accessibility tree";
  const auto dialog = client.windowNumber(found->first);
  ASSERT_TRUE(dialog) << "the form's window has no window number";
  const auto application = client.applicationElement((*form)->processID());
  const auto combo = firstOfRole(client, found->first, "AXComboBox");
  ASSERT_TRUE(combo) << "the form shows no combo box";

  ASSERT_TRUE(client.performAction(*combo, "AXPress"));
  // The list is open once a window of the application other than the form reads as active.
  const bool listActive = testing::PostedWork().runUntil(
      [&] {
        for (const auto& window : elementsOf(client.copyAttributeValue(application, "AXWindows"))) {
          if (window == found->first) continue;
          const auto main = client.copyAttributeValue(window, "AXMain");
          if (main && main->as<bool>() != nullptr && *main->as<bool>()) return true;
        }
        return false;
      },
      20s);
  ASSERT_TRUE(listActive) << "the combo box's list never opened";

  const auto focused = client.copyAttributeValue(application, "AXFocusedWindow");
  ASSERT_TRUE(focused);
  const auto* window = focused->as<AccessibilityElement>();
  ASSERT_NE(window, nullptr);
  const auto number = client.windowNumber(*window);
  ASSERT_TRUE(number) << "the focused window has no window number: "
                      << client.windowNumberFailureReason(*window).value_or("no reason given");
  EXPECT_EQ(*number, *dialog);
}

}  // namespace
}  // namespace platform
