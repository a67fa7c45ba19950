// The stand-in browser as `./dev run` starts it for the links the application opens: the sign-in page
// reaches the account service stand-in under its host name at a loopback port through the development
// network variables, and the local account's deep link goes to `gio open` (here a script that keeps its
// arguments); every other link goes through the system's `xdg-open` to the https handler of the desktop's
// data directories (here a browser entry of the test's own), never back to the stand-in's own entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"

namespace stand_ins {
namespace {

using namespace std::chrono_literals;

const std::string kBrowsedNonce(64, 'b');

class StandInBrowserTest : public ::testing::Test {
 protected:
  StandInBrowserTest() {
    writeScript("bin/gio", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + openedByGio().string() + "\"\n");
    writeScript("bin/desktop-browser", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + openedByDesktop().string() + "\"\n");
    // The desktop's data directory names its browser for https; the run's own, first while the
    // application runs, names the stand-in, as `./dev run` writes it.
    writeHandler("desktop-share", "desktop-browser.desktop", (directory_.path() / "bin/desktop-browser").string());
    writeHandler("dev-run-share", "stand-in-browser.desktop", foundation::testing::buildPath("STAND_IN_BROWSER_PATH"));
  }

  // The exit status of the browser opening `url` with the development network given, and the desktop's
  // data directories unless none.
  int browse(const std::string& url, const std::string& connectTo,
             const std::optional<std::string>& desktopDataDirectories) {
    std::vector<std::string> environment{
        "PATH=" + (directory_.path() / "bin").string() + ":/usr/bin:/bin",
        "HOME=" + directory_.path().string(),
        "DISPLAY=:0",
        "XDG_CONFIG_HOME=" + (directory_.path() / "config").string(),
        "XDG_CONFIG_DIRS=" + (directory_.path() / "config").string(),
        "XDG_DATA_HOME=" + (directory_.path() / "data").string(),
        "XDG_DATA_DIRS=" + (directory_.path() / "dev-run-share").string(),
        "CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CONNECT_TO=" + connectTo,
        "CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CA_FILE=" + AccountServiceStandIn::certificateAuthorityFile()};
    if (desktopDataDirectories) {
      environment.push_back("CORVANE_TALVO_DEV_RUN_DESKTOP_DATA_DIRS=" + *desktopDataDirectories);
    }
    auto browser = platform::ChildProcess::spawn(foundation::testing::buildPath("STAND_IN_BROWSER_PATH"), {url}, environment);
    if (!browser) throw std::runtime_error(browser.error().describe());
    const auto ended = browser->waitForExit(60s);
    if (!ended || !*ended || (*ended)->kind != platform::ChildTermination::Kind::exited) return -1;
    return (*ended)->status;
  }

  std::string desktopShare() const { return (directory_.path() / "desktop-share").string(); }
  std::filesystem::path openedByGio() const { return directory_.path() / "opened-by-gio"; }
  std::filesystem::path openedByDesktop() const { return directory_.path() / "opened-by-desktop"; }

  foundation::testing::TemporaryDirectory directory_;
  AccountServiceStandIn accountService_;

 private:
  void writeScript(const std::string& name, const std::string& text) {
    foundation::testing::writeTestFile(directory_.path() / name, text);
    std::filesystem::permissions(directory_.path() / name, std::filesystem::perms::owner_all);
  }

  void writeHandler(const std::string& share, const std::string& entry, const std::string& program) {
    const auto applications = directory_.path() / share / "applications";
    foundation::testing::writeTestFile(applications / entry,
                                       "[Desktop Entry]\nType=Application\nName=" + entry + "\nExec=" + program +
                                           " %u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    foundation::testing::writeTestFile(applications / "mimeapps.list", "[Default Applications]\nx-scheme-handler/http=" +
                                                                            entry + "\nx-scheme-handler/https=" + entry + "\n");
  }
};

TEST_F(StandInBrowserTest, ContinuesAsTheLocalAccountAndOpensTheDeepLink) {
  ASSERT_EQ(browse("https://localhost/en/auth/native?native_port=50123&native_nonce=" + kBrowsedNonce +
                       "&app=corvane_talvo",
                   accountService_.connectTo(), desktopShare()),
            0);
  EXPECT_EQ(foundation::testing::readTestFile(openedByGio()),
            "open\ncorvane-talvo://auth/native-callback?token=" + std::string(AccountServiceStandIn::kIssuedAccessToken) +
                "&nonce=" + kBrowsedNonce + "\n");
  EXPECT_FALSE(std::filesystem::exists(openedByDesktop()));
}

TEST_F(StandInBrowserTest, APageWithoutTheLocalAccountOpensNothing) {
  EXPECT_EQ(browse("https://localhost/en/auth/native?native_port=50123", accountService_.connectTo(), desktopShare()), 1);
  EXPECT_FALSE(std::filesystem::exists(openedByGio()));
  EXPECT_FALSE(std::filesystem::exists(openedByDesktop()));
}

TEST_F(StandInBrowserTest, OtherLinksOpenInTheDesktopsBrowser) {
  const struct {
    const char* what;
    std::string url;
  } cases[] = {
      {"another host", "https://example.org/guide?page=2#install"},
      {"the sign-in host at another port", "https://localhost:8443/en/auth/native"},
      {"the sign-in host over plain http", "http://localhost/en/auth/native"},
  };
  for (const auto& link : cases) {
    SCOPED_TRACE(link.what);
    std::filesystem::remove(openedByDesktop());
    ASSERT_EQ(browse(link.url, accountService_.connectTo(), desktopShare()), 0);
    EXPECT_EQ(foundation::testing::readTestFile(openedByDesktop()), link.url + "\n");
    EXPECT_FALSE(std::filesystem::exists(openedByGio()));
  }
}

TEST_F(StandInBrowserTest, ALinkWithoutTheDesktopsDataDirectoriesSaysHowToStart) {
  EXPECT_EQ(browse("https://example.org/", accountService_.connectTo(), std::nullopt), 1);
  EXPECT_FALSE(std::filesystem::exists(openedByDesktop()));
}

}  // namespace
}  // namespace stand_ins
