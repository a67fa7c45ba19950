#pragma once
// For tests: Debian's chromium started on a profile folder of the test's own, in a process group of its
// own so that the whole tree ends with the object. Headless unless a display is wanted.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser_installation/chrome_distribution.hpp"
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

// The main process is the child itself: the wrapper script execs chromium's program in place.
class RunningChromium : public ProcessGroupChild {
 public:
  explicit RunningChromium(const std::filesystem::path& profile, ChromiumDisplay display = ChromiumDisplay::headless,
                           std::optional<std::vector<std::string>> environment = {})
      : ProcessGroupChild(chromiumArguments(profile, display), std::move(environment)) {}
};

}  // namespace platform::testing
