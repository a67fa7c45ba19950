#pragma once
// For the process-lifecycle service's tests: a package signed for the test holding the lifecycle peer as
// the pinned Node runtime and as its lifecycle helper, a 0700 parent directory, a service over them, and
// the peer started for real (Node parent, helper child) against the service's socket.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_service.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"
#include "platform/child_process.hpp"

namespace wayfern::testing {

using namespace std::chrono_literals;

inline constexpr std::string_view kLifecycleHelperIdentifier = "ai.corvane.talvo.browser-lifecycle";

// Runs one of the service's asynchronous operations to its end on a context of its own.
template <typename T>
T runToEnd(boost::asio::awaitable<T> operation) {
  boost::asio::io_context io;
  auto future = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
  io.run();
  return future.get();
}

// How the package lists the helper.
enum class HelperSigning { hardened, notHardened, unlisted };

class LifecyclePackage {
 public:
  explicit LifecyclePackage(HelperSigning helper = HelperSigning::hardened)
      : keys_(generateCodeSigningKeyPair().value()) {
    const std::filesystem::path program = foundation::testing::buildPath("CT_OWNED_BROWSER_LIFECYCLE_PEER");
    for (const auto& path : {nodePath(), helperPath(), otherNodePath()}) {
      std::filesystem::create_directories(path.parent_path());
      std::filesystem::copy_file(program, path);
    }
    const auto digest = *VadedRuntimeDigest::make(foundation::sha256Hex(foundation::testing::readTestFile(program)));
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys_.publicKey), {}};
    manifest.entries.push_back({"Contents/Resources/BrowserRuntime/Node/node", "node", digest, true});
    if (helper != HelperSigning::unlisted) {
      manifest.entries.push_back({"Contents/Helpers/corvane-talvo-browser-lifecycle",
                                  std::string(kLifecycleHelperIdentifier), digest, helper == HelperSigning::hardened});
    }
    if (!writeSignedVadedCodeSigningManifest(manifest, keys_.privateKey, manifestPath())) {
      throw std::runtime_error("cannot sign the test manifest");
    }
  }

  std::filesystem::path nodePath() const { return root() / "Contents/Resources/BrowserRuntime/Node/node"; }
  std::filesystem::path helperPath() const { return root() / "Contents/Helpers/corvane-talvo-browser-lifecycle"; }
  // A copy of the same Node executable outside the package.
  std::filesystem::path otherNodePath() const { return directory_.path() / "elsewhere/node"; }
  std::shared_ptr<const ExecutableIdentityCheck> identityCheck() const {
    return std::make_shared<const ExecutableIdentityCheck>(keys_.publicKey, manifestPath());
  }

 private:
  std::filesystem::path root() const { return directory_.path() / "Corvane Talvo.app"; }
  std::filesystem::path manifestPath() const { return directory_.path() / "code-signing.json"; }

  foundation::testing::TemporaryDirectory directory_;
  CodeSigningKeyPair keys_;
};

// The Node parent and its helper child, with what the helper read on its standard output.
class LifecyclePeer {
 public:
  explicit LifecyclePeer(platform::ChildProcess process) : process_(std::move(process)) {}
  LifecyclePeer(LifecyclePeer&&) = delete;
  // The helper too: the Node parent leads a process group of its own.
  ~LifecyclePeer() { ::kill(-process_.processID(), SIGKILL); }

  pid_t nodePid() const { return process_.processID(); }
  // One line the helper reported, or nothing within `limit`.
  std::optional<std::string> line(std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const auto end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd readable{process_.standardOutput(), POLLIN, 0};
      if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char bytes[4096];
      const ssize_t read = ::read(process_.standardOutput(), bytes, sizeof bytes);
      if (read <= 0) return std::nullopt;
      buffered_.append(bytes, static_cast<std::size_t>(read));
    }
  }
  std::vector<std::string> lines() {
    std::vector<std::string> all;
    while (auto next = line()) {
      all.push_back(*next);
      if (all.back() == "<EOF>") break;
    }
    return all;
  }
  std::optional<platform::ChildTermination> exitWithin(std::chrono::milliseconds limit) {
    return process_.waitForExit(limit).value();
  }
  // The Node parent only.
  void killNode() { static_cast<void>(process_.sendSignal(SIGKILL)); }

 private:
  platform::ChildProcess process_;
  std::string buffered_;
};

class LifecycleServiceFixture {
 public:
  explicit LifecycleServiceFixture(ProcessLifecycleServiceOptions options = fastOptions(),
                                   HelperSigning helper = HelperSigning::hardened)
      : package_(helper), generation_(foundation::Uuid::random()) {
    service_ = std::make_unique<MacOSOwnedBrowserProcessLifecycleService>(
        generation_, package_.nodePath(), package_.identityCheck(), clock_, std::move(options));
  }

  static ProcessLifecycleServiceOptions fastOptions() {
    ProcessLifecycleServiceOptions options;
    options.registrationDeadline = 800ms;
    return options;
  }

  MacOSOwnedBrowserProcessLifecycleService& service() { return *service_; }
  const LifecyclePackage& package() const { return package_; }
  const std::filesystem::path& root() const { return root_.path(); }
  const MacOSOwnedBrowserProcessLifecycleService::Endpoint& endpoint() const { return *endpoint_; }

  // Starts in the fixture's root, or in `parent`.
  const MacOSOwnedBrowserProcessLifecycleService::Endpoint& start(
      const std::optional<std::filesystem::path>& parent = std::nullopt) {
    auto started = service_->start(parent.value_or(root_.path()));
    if (!started) throw std::runtime_error("start failed: " + started.error().plainText());
    endpoint_ = *started;
    return *endpoint_;
  }

  // The Node parent (at `node`, the package's by default) running the helper with `steps`; the parent
  // stays after the helper's end, or leaves at once.
  enum class Parent { waits, stays, leaves };
  LifecyclePeer peer(const std::string& registrationId, std::vector<std::string> steps, bool parentStays = false,
                     std::optional<std::filesystem::path> node = std::nullopt) {
    return peer(registrationId, std::move(steps), parentStays ? Parent::stays : Parent::waits, std::move(node));
  }
  LifecyclePeer peer(const std::string& registrationId, std::vector<std::string> steps, Parent parent,
                     std::optional<std::filesystem::path> node = std::nullopt) {
    std::vector<std::string> arguments{"parent", package_.helperPath().string()};
    if (parent == Parent::stays) arguments.push_back("--stay");
    if (parent == Parent::leaves) arguments.push_back("--leave");
    for (const auto& argument :
         {std::string("guard"), endpoint_->socketPath, generation_.lowercaseText(), registrationId}) {
      arguments.push_back(argument);
    }
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    auto child = platform::ChildProcess::spawn(node.value_or(package_.nodePath()), arguments,
                                               {"CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE=" + endpoint_->nonce},
                                               platform::ProcessGroup::own, platform::StandardErrorTarget::nullDevice);
    if (!child) throw std::runtime_error(child.error().describe());
    return LifecyclePeer(std::move(*child));
  }

  std::string frame(std::string_view kind, const std::string& registrationId) const {
    return R"({"generation":")" + generation_.lowercaseText() + R"(","kind":")" + std::string(kind) +
           R"(","registrationId":")" + registrationId + R"(","version":1})";
  }
  std::string generation() const { return generation_.lowercaseText(); }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    return runToEnd(std::move(operation));
  }

  // Waits until the registrations satisfy `condition`.
  template <typename Condition>
  bool eventually(Condition condition, std::chrono::milliseconds limit = foundation::testing::kWaitLimit) {
    return foundation::testing::eventually([&] { return condition(service_->registrations()); }, limit, 5ms);
  }

 private:
  LifecyclePackage package_;
  foundation::Uuid generation_;
  foundation::testing::TemporaryDirectory root_;
  foundation::SystemClock clock_;
  std::unique_ptr<MacOSOwnedBrowserProcessLifecycleService> service_;
  std::optional<MacOSOwnedBrowserProcessLifecycleService::Endpoint> endpoint_;
};

}  // namespace wayfern::testing
