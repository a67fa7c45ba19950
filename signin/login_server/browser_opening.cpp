#include "signin/login_server/browser_opening.hpp"

#include <fcntl.h>

#include <utility>
#include <vector>

#include "platform/child_reaper.hpp"

extern char** environ;

namespace vaded_login::server {
namespace {

// The URL is the script's first argument, never part of the script, so no character of it is read
// by the shell.
constexpr const char* kBrowserOpeningScript = "exec xdg-open \"$1\" </dev/null >/dev/null 2>&1";

}  // namespace

std::optional<platform::ChildProcess> open_in_browser(const std::string& url) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
  auto opener = platform::ChildProcess::spawn("/bin/sh", {"-c", kBrowserOpeningScript, "xdg-open", url}, environment);
  if (!opener) return std::nullopt;
  opener->closeStandardInput();
  opener->closeStandardOutput();
  opener->closeStandardError();
  // The reaper takes its own descriptor of the opener and reaps it when it ends.
  const int reaped = ::fcntl(opener->pidDescriptor(), F_DUPFD_CLOEXEC, 0);
  if (reaped >= 0) platform::ChildReaper::shared().adopt(reaped);
  return std::move(*opener);
}

}  // namespace vaded_login::server
