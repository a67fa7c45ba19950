// The store page handed to a Chrome of the test's own: a desktop entry "google-chrome.desktop" in the
// test's data folder whose program records its arguments; the deadline on a virtual clock.
#include "app/conversation/desktop_services/store_page/macos_conversation_browser_store_opener.hpp"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/browser_installation/testing/scoped_configuration_home.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using SetupFailure = ConversationBrowserConnectionSetupFailure;
using StoreFailure = ConversationBrowserStoreOpenFailure;

class BrowserStoreOpenerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new foundation::testing::TemporaryDirectory();
    const auto recorder = data_->path() / "chrome";
    foundation::testing::writeTestFile(recorder, "#!/bin/sh\necho \"$@\" >> '" + log().string() + "'\n");
    ::chmod(recorder.c_str(), 0700);
    const auto careless = data_->path() / "careless" / "chrome";
    foundation::testing::writeTestFile(careless, "#!/bin/sh\nexit 0\n");
    ::chmod(careless.c_str(), 0777);
    const auto entry = [](const std::filesystem::path& program) {
      return "[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=" + program.string() + " %U\n";
    };
    foundation::testing::writeTestFile(data_->path() / "applications" / "google-chrome.desktop", entry(recorder));
    foundation::testing::writeTestFile(data_->path() / "applications" / "careless-chrome.desktop", entry(careless));
    ::setenv("XDG_DATA_HOME", data_->path().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (data_->path() / "none").c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }

  static std::filesystem::path log() { return data_->path() / "chrome.log"; }

  std::expected<void, SetupFailure> open(ConversationBrowserStoreOpenTarget target, std::string desktopID = "google-chrome.desktop",
                                         std::optional<SetupFailure> notWanted = std::nullopt,
                                         std::chrono::seconds left = 30s) {
    MacOSConversationBrowserStoreOpener opener(clock_, {.chromeDesktopID = desktopID,
                                                        .storeHost = "store.corvane-talvo.invalid",
                                                        .extensionStoreIdentifier = "abcdefghijklmnop",
                                                        .blocking = &blocking_});
    ConversationBrowserStoreOpenContext context{
        clock_.continuousNow() + left,
        [notWanted]() -> boost::asio::awaitable<std::optional<SetupFailure>> { co_return notWanted; }};
    std::optional<std::expected<void, SetupFailure>> result;
    boost::asio::co_spawn(GLibMainContextExecutor{}, opener.open(std::move(target), std::move(context)),
                          [&](std::exception_ptr, std::expected<void, SetupFailure> value) { result = value; });
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!result && std::chrono::steady_clock::now() < end) {
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(result.has_value());
    return result.value_or(std::unexpected(SetupFailure{SetupFailure::Case::cancelled, std::nullopt, std::nullopt}));
  }

  // The target's evidence, resolved on the main context as the page's setup asks for it.
  BrowserChromeInstallationEvidence resolve(MacOSConversationBrowserStoreOpener& opener,
                                            ConversationBrowserStoreOpenTarget target) {
    std::optional<BrowserChromeInstallationEvidence> result;
    boost::asio::co_spawn(GLibMainContextExecutor{}, opener.resolveOpenTarget(std::move(target)),
                          [&](std::exception_ptr, BrowserChromeInstallationEvidence value) { result = value; });
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!result && std::chrono::steady_clock::now() < end) {
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(result.has_value()) << "the target was never resolved";
    return result.value_or(BrowserChromeInstallationEvidence{});
  }

  // What the stand-in browser wrote, once it has written a whole line (its file is there, empty, first).
  std::string launched() {
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    std::string written;
    while (std::chrono::steady_clock::now() < end) {
      if (std::filesystem::exists(log())) written = foundation::readRegularFile(log(), 4096).value().bytes;
      if (written.ends_with('\n')) break;
      std::this_thread::sleep_for(10ms);
    }
    return written;
  }

  static SetupFailure storeOpenFailure(StoreFailure::Case kind, std::optional<std::int32_t> code = std::nullopt) {
    return {SetupFailure::Case::storeOpen, std::nullopt, StoreFailure{kind, code}};
  }

  void TearDown() override { std::filesystem::remove(log()); }

  static foundation::testing::TemporaryDirectory* data_;
  foundation::VirtualClock clock_;
  foundation::BlockingExecutor blocking_{1};
};

foundation::testing::TemporaryDirectory* BrowserStoreOpenerTest::data_ = nullptr;

const ConversationBrowserStoreOpenTarget kGoogleChrome{ConversationBrowserStoreOpenTarget::GoogleChrome{}};

TEST_F(BrowserStoreOpenerTest, TheStorePageIsHandedToChrome) {
  ASSERT_TRUE(open(kGoogleChrome));
  EXPECT_EQ(launched(), "https://store.corvane-talvo.invalid/detail/corvane-zurirevi/abcdefghijklmnop?hl=en&utm_source=ext_sidebar\n");
}

TEST_F(BrowserStoreOpenerTest, NothingStartsWhenChromeIsMissingUntrustedLateOrNoLongerWanted) {
  EXPECT_EQ(open(kGoogleChrome, "absent-chrome.desktop").error(), storeOpenFailure(StoreFailure::Case::chromeApplicationUnavailable));
  EXPECT_EQ(open(kGoogleChrome, "careless-chrome.desktop").error(), storeOpenFailure(StoreFailure::Case::sourceChromeIdentityInvalid));
  EXPECT_EQ(open(kGoogleChrome, "google-chrome.desktop", std::nullopt, 0s).error(),
            (SetupFailure{SetupFailure::Case::deadlineExceeded, std::nullopt, std::nullopt}));
  const SetupFailure inactive{SetupFailure::Case::requestNoLongerActive, std::nullopt, std::nullopt};
  EXPECT_EQ(open(kGoogleChrome, "google-chrome.desktop", inactive).error(), inactive);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(std::filesystem::exists(log()));
}

TEST_F(BrowserStoreOpenerTest, TheExactSourceWindowNeedsTheDesktop) {
  const ConversationBrowserStoreOpenTarget exact{
      ConversationBrowserStoreOpenTarget::ExactSourceChrome{{1, static_cast<std::int32_t>(::getpid()), "Chrome", "google-chrome"}}};
  EXPECT_EQ(open(exact).error(), storeOpenFailure(StoreFailure::Case::accessibilityUnavailable));
  // A desktop that is not open (yet) is none too.
  MacOSConversationBrowserStoreOpener opener(
      clock_, {.desktop = [] { return std::shared_ptr<const StoreOpenerDesktop>(); }, .blocking = &blocking_});
  EXPECT_EQ(resolve(opener, exact).reason, "browserSetupAccessibilityUnavailable");
  EXPECT_FALSE(std::filesystem::exists(log()));
}

// Google Chrome's target is answered from the extension's entries in its default profile, on real files.
TEST_F(BrowserStoreOpenerTest, GoogleChromesTargetReadsTheExtensionFromItsProfile) {
  const std::string& id = CorvaneZurireviExtensionIdentifiers::ofBuild().production;
  const struct {
    std::string name;
    std::optional<std::string> version;  // none: the profile has no entry of the extension
    std::string status;
  } cases[] = {{"installed", "1.0.5", "installed"}, {"not installed", std::nullopt, "missing"}};
  for (const auto& example : cases) {
    SCOPED_TRACE(example.name);
    const foundation::testing::TemporaryDirectory config;
    const platform::testing::ScopedConfigurationHome home(config.path());
    const auto profile = config.path() / "google-chrome" / "Default";
    foundation::testing::writeTestFile(config.path() / "google-chrome" / "Local State",
                                       R"({"profile":{"last_used":"Default","info_cache":{"Default":{"name":"Own"}}}})");
    std::string settings = "{}";
    if (example.version) {
      settings = R"({")" + id + R"(":{"manifest":{"version":")" + *example.version + R"("},"path":")" + id + R"(/v"}})";
      foundation::testing::writeTestFile(profile / "Extensions" / id / "v" / "manifest.json",
                                         R"({"version":")" + *example.version + R"("})");
    }
    foundation::testing::writeTestFile(profile / "Preferences", R"({"extensions":{"settings":)" + settings + "}}");
    MacOSConversationBrowserStoreOpener opener(clock_, {.blocking = &blocking_});
    const auto evidence = resolve(opener, kGoogleChrome);
    EXPECT_EQ(evidence.status, example.status);
    EXPECT_EQ(evidence.profile, "Own");
    EXPECT_NE(evidence.reason, "chromeProfileNotInspected");
  }
}

}  // namespace
}  // namespace wayfern
