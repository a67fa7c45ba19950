#pragma once
// For tests: Debian's chromium, headful on a test's own desktop session, with a profile in the test's
// configuration folder ($XDG_CONFIG_HOME/chromium, so it reads the NativeMessagingHosts folder there),
// an extension loaded unpacked (the stand-in one, usually), accessibility on and the network quiet. The host
// programs chromium starts inherit its environment, so they see the same XDG folders as the code under test.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace wayfern::testing {

struct ChromiumFolders {
  std::filesystem::path config;
  std::filesystem::path data;
  std::filesystem::path cache;
  // The profile (--user-data-dir, whose NativeMessagingHosts folder chromium reads); none: config/chromium.
  std::filesystem::path profile = {};
};

class ChromiumUnderTest {
 public:
  static constexpr const char* kProgram = "/usr/bin/chromium";

  // `extension` empty: none. `environment` adds "NAME=value" entries for chromium and the hosts it starts;
  // chromium opens `pages`, one tab each, with the switches `arguments` besides its own. Started again on
  // the same profile, it hands its pages to the chromium already running and ends.
  static std::unique_ptr<ChromiumUnderTest> start(const platform::testing::DesktopSession& session,
                                                  const ChromiumFolders& folders,
                                                  const std::filesystem::path& extension,
                                                  const std::vector<std::string>& environment = {},
                                                  const std::vector<std::string>& pages = {"about:blank"},
                                                  const std::vector<std::string>& arguments = {});
  // Ends chromium (SIGTERM, then SIGKILL after a grace time) and waits for its end.
  ~ChromiumUnderTest();
  ChromiumUnderTest(const ChromiumUnderTest&) = delete;
  ChromiumUnderTest& operator=(const ChromiumUnderTest&) = delete;

  // Quits chromium's own process (SIGTERM, then SIGKILL after a grace time), as a person quitting it
  // would: what it started, a native-messaging host among them, is left to end on its own.
  void quit();
  // Quits chromium and ends every process it left.
  void stop();
  bool running();
  // What chromium wrote to its standard output and error, for a failure message.
  std::string output() const;

 private:
  ChromiumUnderTest(platform::ChildProcess child, std::filesystem::path profile);
  void drain();

  platform::ChildProcess child_;
  std::filesystem::path profile_;
  mutable std::mutex outputLock_;
  std::string output_;
  std::atomic<bool> stopping_ = false;
  std::thread drainer_;
};

}  // namespace wayfern::testing
