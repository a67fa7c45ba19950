#pragma once
// A Debian application started on a desktop session of the caller's (its display, session bus and
// accessibility bus) with a home of its own, and its window as the AT-SPI client finds it: what the
// tests and benchmarks that read real applications' trees start.
#include <sys/stat.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/posted_work.hpp"

namespace platform::testing {

// The session's client environment with `home` as the application's home and its XDG directories
// (config, data, cache, runtime) under it.
inline std::vector<std::string> realApplicationEnvironment(const DesktopSession& session,
                                                           const std::filesystem::path& home) {
  std::vector<std::string> environment;
  for (auto& entry : session.clientEnvironment()) {
    if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_")) environment.push_back(std::move(entry));
  }
  environment.push_back("HOME=" + home.string());
  environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
  environment.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  environment.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
  return environment;
}

class RealApplication {
 public:
  // Starts the program at `path` (its package is in tools/programs/programs.tsv) with `arguments`, and
  // `settings` ("NAME=value") added to its environment.
  static std::expected<std::unique_ptr<RealApplication>, std::string> start(
      const DesktopSession& session, const std::string& path, const std::vector<std::string>& arguments,
      const std::vector<std::string>& settings = {}) {
    std::unique_ptr<RealApplication> application(new RealApplication());
    const auto home = application->home_.path();
    for (const auto* place : {"config", "data", "cache", "runtime"}) std::filesystem::create_directories(home / place);
    ::chmod((home / "runtime").c_str(), 0700);
    auto environment = realApplicationEnvironment(session, home);
    environment.insert(environment.end(), settings.begin(), settings.end());
    // Its warnings are not read: on the null device a chatty toolkit neither stalls on a full pipe nor
    // ends on a closed one (SIGPIPE, as qt6ct does at its first line).
    auto child = ChildProcess::spawn(ExecutableFile(path), arguments, environment, ProcessGroup::own,
                                     StandardErrorTarget::nullDevice);
    if (!child) return std::unexpected(path + ": " + child.error().describe());
    application->child_.emplace(std::move(*child));
    return application;
  }

  std::int32_t processID() const { return child_->processID(); }
  const std::filesystem::path& home() const { return home_.path(); }

  // Its first window whose title holds `titlePart`, once the accessibility tree shows it: the window
  // element and its whole title.
  std::optional<std::pair<AccessibilityElement, std::string>> findWindow(AccessibilityClient& client,
                                                                         const std::string& titlePart,
                                                                         std::chrono::milliseconds timeout) const {
    std::optional<std::pair<AccessibilityElement, std::string>> found;
    PostedWork().runUntil(
        [&] {
          const auto windows = client.copyAttributeValue(client.applicationElement(processID()), "AXWindows");
          for (const auto& window : windows ? windows->elementArray().value_or(std::vector<AccessibilityElement>{})
                                            : std::vector<AccessibilityElement>{}) {
            const auto title = client.copyAttributeValue(window, "AXTitle");
            const auto* text = title ? title->as<std::string>() : nullptr;
            if (text == nullptr || text->find(titlePart) == std::string::npos) continue;
            found.emplace(window, *text);
            return true;
          }
          return false;
        },
        timeout);
    return found;
  }

 private:
  RealApplication() = default;
  foundation::testing::TemporaryDirectory home_;
  std::optional<ChildProcess> child_;
};

}  // namespace platform::testing
