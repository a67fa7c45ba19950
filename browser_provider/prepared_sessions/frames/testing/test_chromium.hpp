#pragma once
// For tests: the headless chromium a test suite drives, with a profile of its own and, for the page beds,
// the fixture pages of two sites. ctest runs one test per program, so each program starts it once; a suite
// starts it in its set-up and stops it in its tear-down. Header only, so GoogleTest and the fixture pages
// are linked once, into the test program.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "browser_provider/prepared_sessions/frames/testing/chromium_debugging_pipe.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace browser_provider::testing {

struct TestChromium {
  foundation::testing::TemporaryDirectory profile;
  std::optional<ChromiumDebuggingPipe> browser;
  // Only for suites that asked for them.
  std::unique_ptr<stand_ins::FixturePagesServer> pages;
};
inline TestChromium* testChromium = nullptr;

// A failure to start fails the calling set-up; the suite's tests then find no browser.
inline void startTestChromium(bool withFixturePages = true) {
  if (testChromium != nullptr) return;
  testChromium = new TestChromium();
  auto started = ChromiumDebuggingPipe::start(testChromium->profile.path());
  ASSERT_TRUE(started) << started.error();
  testChromium->browser.emplace(std::move(*started));
  if (withFixturePages) {
    testChromium->pages =
        std::make_unique<stand_ins::FixturePagesServer>(foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES"));
  }
}

inline void stopTestChromium() {
  delete testChromium;
  testChromium = nullptr;
}

// The running browser; null when it did not start.
inline ChromiumDebuggingPipe* testChromiumBrowser() {
  return testChromium != nullptr && testChromium->browser ? &*testChromium->browser : nullptr;
}

inline stand_ins::FixturePagesServer* testFixturePages() {
  return testChromium != nullptr ? testChromium->pages.get() : nullptr;
}

}  // namespace browser_provider::testing
