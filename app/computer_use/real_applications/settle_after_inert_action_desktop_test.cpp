// The wait before the read that follows a click in a Debian editor: when the click changes nothing the
// settle answers "quiet" once the editor's accessibility notifications have been silent for the quiet
// window, never earlier, and without running into its deadline or paying more than a little on top;
// when it changes something the editor tells it, so that a settle has something to wait for.
#include <algorithm>
#include <mutex>

#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
TEST_F(RealApplicationOnTheDesktopTest, TheReadAfterAnInertClickInAGtk3EditorWaitsOnlyTheQuietWindow) {
  constexpr int kClicks = 5;
  const auto window = launch("/usr/bin/mousepad");
  ASSERT_FALSE(HasFatalFailure());
  // The first click puts the caret in the document; the ones after it land on the same spot and change nothing.
  const auto got = programOn(window,
                             "await w.click([200, 200], { delivery: 'foreground' });\n"
                             "await w.inspect({ emit: false });\n"
                             "const settles = [];\n"
                             "for (let click = 0; click < " + std::to_string(kClicks) + "; ++click) {\n"
                             "  await w.click([200, 200], { delivery: 'foreground' });\n"
                             "  settles.push((await w.inspect({ emit: false })).observationSettle);\n"
                             "}\n"
                             "emit('settles ' + JSON.stringify(settles));\n");
  const auto settles = emitted(got, "settles");
  const auto* list = settles.ifArray();
  ASSERT_TRUE(list != nullptr && list->size() == kClicks) << joined(got);
  std::vector<std::int64_t> elapsed;
  for (const auto& settle : *list) {
    const auto* status = settle.findString("status");
    EXPECT_TRUE(status != nullptr && *status == "quiet") << joined(got);
    const auto* milliseconds = settle.find("elapsedMs");
    ASSERT_TRUE(milliseconds != nullptr && milliseconds->ifInteger() != nullptr) << joined(got);
    elapsed.push_back(*milliseconds->ifInteger());
  }
  std::ranges::sort(elapsed);
  // Silence is only established by a whole quiet window.
  EXPECT_GE(elapsed.front(), MacOSComputerObservationSettler::kQuietWindow.count()) << joined(got);
  EXPECT_LT(elapsed[elapsed.size() / 2], MacOSComputerObservationSettler::kQuietWindow.count() + 100) << joined(got);
}

// The accessibility client opens before the editor, as the application's does before the person starts
// a program; the accessibility registry only starts with the first program that joins the bus.
TEST_F(RealApplicationOnTheDesktopTest, AGtk3EditorStartedAfterTheAccessibilityClientTellsItsChanges) {
  const auto window = launch("/usr/bin/mousepad");
  ASSERT_FALSE(HasFatalFailure());
  std::mutex heardMutex;
  std::vector<std::string> heard;
  const auto observer = client_->createObserver(window.processID, [&](const platform::AccessibilityNotification& notification) {
    const std::lock_guard lock(heardMutex);
    heard.push_back(notification.name);
  });
  ASSERT_TRUE(observer);
  const auto application = client_->applicationElement(window.processID);
  for (const auto* name : {"AXTitleChanged", "AXLayoutChanged", "AXFocusedWindowChanged", "AXFocusedUIElementChanged",
                           "AXMenuOpened", "AXCreated"}) {
    ASSERT_TRUE(client_->addNotification(*observer, application, name)) << name;
  }
  const auto clicked = clickInTheForeground(window, "File menu");
  ASSERT_NE(emittedText(clicked, "clicked"), "null") << joined(clicked);
  const auto menuOpened = [&] {
    const std::lock_guard lock(heardMutex);
    return std::ranges::find(heard, "AXMenuOpened") != heard.end();
  };
  EXPECT_TRUE(posted_.runUntil(menuOpened, kWaitLimit))
      << "the editor told none of the menu's opening: " << heard.size() << " notifications\n" << joined(clicked);
  client_->destroyObserver(*observer);
}

}  // namespace
}  // namespace wayfern
