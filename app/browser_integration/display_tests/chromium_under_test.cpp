#include "app/browser_integration/display_tests/chromium_under_test.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "platform/browser_installation/testing/chromium_socket_folder.hpp"
#include "platform/browser_installation/testing/process_group_end.hpp"

namespace wayfern::testing {
namespace {

std::filesystem::path profileOf(const ChromiumFolders& folders) {
  return folders.profile.empty() ? folders.config / "chromium" : folders.profile;
}

}  // namespace

std::unique_ptr<ChromiumUnderTest> ChromiumUnderTest::start(const platform::testing::DesktopSession& session,
                                                            const ChromiumFolders& folders,
                                                            const std::filesystem::path& extension,
                                                            const std::vector<std::string>& environment,
                                                            const std::vector<std::string>& pages,
                                                            const std::vector<std::string>& arguments) {
  std::vector<std::string> variables = session.clientEnvironment();
  variables.push_back("XDG_CONFIG_HOME=" + folders.config.string());
  variables.push_back("XDG_DATA_HOME=" + folders.data.string());
  variables.push_back("XDG_CACHE_HOME=" + folders.cache.string());
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<std::string> switches = {
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-quic",
      "--disable-features=MediaRouter",
      "--password-store=basic",
      "--force-renderer-accessibility",
      "--user-data-dir=" + profileOf(folders).string(),
  };
  if (!extension.empty()) switches.push_back("--load-extension=" + extension.string());
  // chromium's sandbox refuses to run as root; as any other user it stays on.
  if (::geteuid() == 0) switches.push_back("--no-sandbox");
  switches.insert(switches.end(), arguments.begin(), arguments.end());
  switches.insert(switches.end(), pages.begin(), pages.end());
  auto child = platform::ChildProcess::spawn(kProgram, switches, variables, platform::ProcessGroup::own);
  if (!child) return nullptr;
  return std::unique_ptr<ChromiumUnderTest>(new ChromiumUnderTest(std::move(*child), profileOf(folders)));
}

ChromiumUnderTest::ChromiumUnderTest(platform::ChildProcess child, std::filesystem::path profile)
    : child_(std::move(child)), profile_(std::move(profile)) {
  child_.closeStandardInput();
  drainer_ = std::thread([this] { drain(); });
}

ChromiumUnderTest::~ChromiumUnderTest() { stop(); }

void ChromiumUnderTest::drain() {
  pollfd descriptors[2] = {{child_.standardOutput(), POLLIN, 0}, {child_.standardError(), POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  // Polls in short turns so that `stop` ends it even while a helper chromium left keeps a pipe open.
  while (open > 0 && !stopping_) {
    if (::poll(descriptors, 2, 100) < 0) break;
    for (auto& descriptor : descriptors) {
      if (descriptor.fd < 0 || descriptor.revents == 0) continue;
      const ::ssize_t count = ::read(descriptor.fd, buffer, sizeof buffer);
      if (count <= 0) {
        descriptor.fd = -1;
        --open;
        continue;
      }
      std::lock_guard lock(outputLock_);
      // The start of the output says what went wrong; the rest is chromium's chatter.
      if (output_.size() < 256 * 1024) output_.append(buffer, static_cast<std::size_t>(count));
    }
  }
}

bool ChromiumUnderTest::running() {
  auto ended = child_.waitForExit(std::chrono::milliseconds(0));
  return ended && !*ended;
}

void ChromiumUnderTest::quit() {
  if (!running()) return;
  child_.sendSignal(SIGTERM);
  auto ended = child_.waitForExit(std::chrono::seconds(15));
  if (!ended || !*ended) {
    child_.sendSignal(SIGKILL);
    child_.waitForExit(std::chrono::seconds(15));
  }
}

void ChromiumUnderTest::stop() {
  quit();
  // Its helpers may outlive it for a moment, still writing into the profile the test removes next.
  platform::testing::endProcessGroup(child_.processID());
  platform::testing::removeChromiumSocketFolder(profile_);
  stopping_ = true;
  if (drainer_.joinable()) drainer_.join();
}

std::string ChromiumUnderTest::output() const {
  std::lock_guard lock(outputLock_);
  return output_;
}

}  // namespace wayfern::testing
