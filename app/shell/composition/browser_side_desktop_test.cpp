// The browser side's desktop on a simulated one: what it hands out before the companions open the desktop
// answers as without a desktop, and the very same objects read the desktop once it is open.
#include "app/shell/composition/browser_side_desktop.hpp"

#include <gtest/gtest.h>

#include "app/browser_integration/turn_source/chrome_window_mapping.hpp"
#include "app/windows/accessibility_source/testing/accessibility_source_fixture.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {
namespace {

using platform::AccessibilityValue;
using ReadReason = RetainedAXMetadataReason;

template <typename T>
std::shared_ptr<T> unowned(T& object) {
  return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

class BrowserSideDesktopTest : public testing::AccessibilitySourceFixture {
 protected:
  BrowserSideDesktopTest() {
    accessibility.setAttribute(window, "AXTitle", AccessibilityValue::string("Quarterly report"));
    makeSource();
  }

  template <typename T>
  T settle(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    io.poll();
    EXPECT_TRUE(foundation::test_support::isReady(result));
    return result.get();
  }

  void openDesktop() {
    browserDesktop.open({unowned(desktop), unowned(desktop), unowned(desktop), unowned(desktop),
                         unowned<platform::AccessibilityClient>(accessibility), source});
  }

  static BrowserTurnSource turnSource() {
    BrowserTurnSource turn;
    turn.activationID = "3f0c6c8e-2f57-4a53-9d56-1b0b6a1c2d3e";
    turn.windowID = kTarget.windowID;
    turn.processID = kTarget.processID;
    turn.applicationDisplayName = "Chromium";
    turn.bundleIdentifier = "org.chromium.Chromium";
    return turn;
  }

  foundation::BlockingExecutor blocking{1};
  BrowserSideDesktop browserDesktop{io.get_executor(), clock, blocking};
};

TEST_F(BrowserSideDesktopTest, WhatWasHandedOutBeforeTheDesktopOpenedReadsItOnceItIs) {
  const auto storeDesktop = browserDesktop.storeOpenerDesktopSource();
  const auto mapping = browserDesktop.chromeWindowMapping();
  const auto reader = browserDesktop.retainedWindowMetadataReader();
  EXPECT_EQ(reader.budget, std::chrono::seconds(1));

  // A companion observes its window before the browser side's desktop is open.
  startReading();
  const auto registration = source->registrationIDs(kTarget).at(0);

  EXPECT_EQ(storeDesktop(), nullptr);
  EXPECT_EQ(mapping->mapChromeWindow(turnSource()),
            (foundation::JsonObject{{"status", "sourceWindowMetadataUnavailable"}}));
  EXPECT_EQ(settle(reader.read(kTarget, std::nullopt)),
            MacOSRetainedAXWindowMetadataResolution::failed(ReadReason::retainedObservationSourceUnavailable));
  EXPECT_FALSE(settle(reader.retentionCheck(kTarget, registration)));

  openDesktop();
  const auto opened = storeDesktop();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(&opened->windowList, static_cast<platform::WindowListQueries*>(&desktop));
  EXPECT_EQ(&opened->accessibility, static_cast<platform::AccessibilityClient*>(&accessibility));
  EXPECT_EQ(&opened->blocking, &blocking);
  // The mapping now reads the window server's record of the source window.
  const auto mapped = mapping->mapChromeWindow(turnSource());
  EXPECT_NE(mapped, (foundation::JsonObject{{"status", "sourceWindowMetadataUnavailable"}}));
  EXPECT_NE(mapped.find("nativeWindow"), mapped.end());
  // The companion's observation is retained, and what it read can be read back.
  EXPECT_TRUE(settle(reader.retentionCheck(kTarget, registration)));
  EXPECT_FALSE(settle(reader.retentionCheck(kTarget, foundation::Uuid::random())));
  const auto read = settle(reader.read(kTarget, std::nullopt));
  ASSERT_NE(read.metadata(), nullptr) << "the retained metadata could not be read";
  EXPECT_EQ(read.metadata()->registrationID, registration);
  ASSERT_NE(read.metadata()->title.observedValue(), nullptr);
  EXPECT_EQ(*read.metadata()->title.observedValue(), "Quarterly report");
}

}  // namespace
}  // namespace wayfern
