// The GIO launcher with a desktop of the test's own: private XDG directories hold a desktop entry for a
// small script, registered as the default handler of https, which records the URL it was started with.
#include "app/account/native_sign_in/gio_url_opener.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/home_settings/settings_store/testing/await_result.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using foundation::testing::writeTestFile;

class GioURLOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GIO reads these once per process, at its first look-up, so they are set before anything launches.
    const auto& root = desktop_.path();
    const auto browser = root / "bin" / "record-url";
    writeTestFile(browser, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (root / "opened.tmp").string() + "\"\nmv \"" +
                               (root / "opened.tmp").string() + "\" \"" + opened().string() + "\"\n");
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    writeTestFile(root / "data" / "applications" / "test-browser.desktop",
                  "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" + browser.string() +
                      " %u\nMimeType=x-scheme-handler/https;\n");
    writeTestFile(root / "config" / "mimeapps.list", "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root / "config").c_str(), 1);
  }

  std::filesystem::path opened() const { return desktop_.path() / "opened"; }

  foundation::testing::TemporaryDirectory desktop_;
  boost::asio::io_context io_;
  foundation::BlockingExecutor launcher_{1};
  GioURLOpener opener_{launcher_};
};

TEST_F(GioURLOpenerTest, TheDesktopsHandlerForTheSchemeGetsTheWholeURL) {
  const std::string page =
      "https://localhost/en/auth/native?native_port=49152&native_nonce=" + std::string(64, 'a') + "&app=corvane_talvo";
  EXPECT_TRUE(testing::awaitResult(io_, opener_.openURL(page)));
  EXPECT_TRUE(foundation::testing::waitForFileContaining(opened(), page, kWaitLimit));

  EXPECT_FALSE(testing::awaitResult(io_, opener_.openURL("corvane-talvo-unhandled://page")))
      << "a scheme nothing handles is not opened";
}

// A settings page lets its opener go on the GTK main thread, where nothing may block: the opener has no
// thread of its own to wait for there.
TEST(GioURLOpenerLifetime, AnOpenerLetGoWhereNothingMayBlockWaitsForNothing) {
  foundation::BlockingExecutor launcher{1};
  auto opener = std::make_unique<GioURLOpener>(launcher);
  const foundation::ScopedDisallowBlocking mainThread("the GTK main thread");
  opener.reset();
}

}  // namespace
}  // namespace wayfern
