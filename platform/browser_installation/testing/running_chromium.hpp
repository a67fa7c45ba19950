#pragma once
// For tests: Debian's chromium started on a profile folder of the test's own, in a process group of its
// own so that the whole tree ends with the object. Headless unless a display is wanted.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/browser_installation/chrome_distribution.hpp"
#include "platform/browser_installation/testing/chromium_socket_folder.hpp"
#include "platform/browser_installation/testing/process_group_end.hpp"
#include "platform/browser_installation/testing/process_group_child.hpp"

namespace platform::testing {

inline bool debianChromiumInstalled() { return ::access("/usr/lib/chromium/chromium", X_OK) == 0; }

// Debian's chromium in the distributed Chrome's row: its program and its package take that row's place, so
// the distributed policy's checks run on a program the test machine has.
inline const ChromeDistribution& chromiumAsDistributedChrome() {
  static const ChromeDistribution row{
      std::string(kGoogleChromeBundleIdentifier), {"/usr/lib/chromium/chromium"}, "chromium", "chromium", "Chromium"};
  return row;
}

enum class ChromiumDisplay { headless, shown };

inline std::vector<std::string> chromiumArguments(const std::filesystem::path& profile, ChromiumDisplay display) {
  std::vector<std::string> arguments{"/usr/bin/chromium", "--no-sandbox", "--no-first-run",
                                     "--user-data-dir=" + profile.string()};
  if (display == ChromiumDisplay::headless) arguments.emplace_back("--headless");
  arguments.emplace_back("about:blank");
  return arguments;
}

// This process's environment, with chromium's settings in its memory: GIO's default backend would read
// the machine's settings (a desktop's proxy among them) and keep a file in the runtime folder.
inline std::vector<std::string> chromiumEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("GSETTINGS_BACKEND=")) environment.emplace_back(*entry);
  }
  environment.emplace_back("GSETTINGS_BACKEND=memory");
  return environment;
}

// The main process is the child itself: the wrapper script execs chromium's program in place. Without an
// `environment` it has chromiumEnvironment().
class RunningChromium : public ProcessGroupChild {
 public:
  explicit RunningChromium(const std::filesystem::path& profile, ChromiumDisplay display = ChromiumDisplay::headless,
                           std::optional<std::vector<std::string>> environment = {})
      : ProcessGroupChild(chromiumArguments(profile, display), environment ? std::move(*environment) : chromiumEnvironment()),
        profile_(profile) {}
  ~RunningChromium() {
    endProcessGroup(process());
    removeChromiumSocketFolder(profile_);
  }
  RunningChromium(const RunningChromium&) = delete;
  RunningChromium& operator=(const RunningChromium&) = delete;

 private:
  std::filesystem::path profile_;
};

}  // namespace platform::testing
