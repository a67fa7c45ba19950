#include "app/shell/composition/application_update_composition.hpp"

#include <signal.h>
#include <unistd.h>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <fstream>

#include "app/feedback_telemetry/updates/linux_update_engine.hpp"
#include "app/feedback_telemetry/updates/progress_window/update_progress_window.hpp"
#include "foundation/text/base64.hpp"
#include "platform/desktop/workspace_events.hpp"
#include "platform/desktop/x11/login_session_notifications.hpp"

namespace wayfern {
namespace {

constexpr const char* kExecutableName = "corvane-talvo";
constexpr const char* kRelaunchHelperName = "corvane-talvo-relaunch";

// The update model's interface over the updater; it also keeps what the updater's life depends on.
class SignedFeedUpdateDriver final : public WayfernApplicationUpdating {
 public:
  SignedFeedUpdateDriver(std::shared_ptr<MacOSApplicationUpdater> updater, boost::asio::any_io_executor main,
                         std::shared_ptr<platform::http::HttpTransferThread> transfers,
                         std::unique_ptr<platform::LoginSessionNotifications> wake)
      : transfers_(std::move(transfers)),
        main_(std::move(main)),
        updater_(std::move(updater)),
        wake_(std::move(wake)) {}

  void setEventHandler(EventHandler handler) override { updater_->setEventHandler(std::move(handler)); }
  void start() override { updater_->start(); }
  std::expected<void, WayfernUpdateFailure> installUpdate() override { return updater_->installAvailableUpdate(); }
  void applicationBecameActive() override {
    boost::asio::post(main_, [weak = std::weak_ptr<MacOSApplicationUpdater>(updater_)] {
      if (auto alive = weak.lock()) alive->applicationBecameActive();
    });
  }

 private:
  std::shared_ptr<platform::http::HttpTransferThread> transfers_;
  boost::asio::any_io_executor main_;
  std::shared_ptr<MacOSApplicationUpdater> updater_;
  std::unique_ptr<platform::LoginSessionNotifications> wake_;
};

// major.minor.patch of the running system, from os-release's VERSION_ID ("12" is "12.0.0").
std::string systemVersion() {
  std::ifstream release("/etc/os-release");
  std::string version;
  for (std::string line; std::getline(release, line);)
    if (line.starts_with("VERSION_ID=")) version = line.substr(11);
  if (version.size() >= 2 && version.front() == '"' && version.back() == '"')
    version = version.substr(1, version.size() - 2);
  if (version.empty()) version = "0";
  for (auto dots = std::count(version.begin(), version.end(), '.'); dots < 2; ++dots) version += ".0";
  return version;
}

std::filesystem::path updateCacheDirectory(const platform::Environment& environment) {
  const auto cache = environment.value("XDG_CACHE_HOME");
  const std::filesystem::path base = cache && std::filesystem::path(*cache).is_absolute()
                                         ? std::filesystem::path(*cache)
                                         : std::filesystem::path(environment.value("HOME").value_or("/")) / ".cache";
  return base / "corvane-talvo" / "updates";
}

}  // namespace

std::shared_ptr<WayfernApplicationUpdating> composeApplicationUpdates(const ApplicationUpdateInputs& inputs) {
  UpdaterConfiguration configuration{.systemVersion = systemVersion()};
  if (inputs.bundle) {
    configuration.feedURL = inputs.bundle->string(kUpdateFeedURLKey);
    configuration.publicKeyBase64 = inputs.bundle->string(kUpdatePublicKeyKey);
    configuration.build = inputs.bundle->string(kBundleVersionKey);
  }
  std::vector<std::uint8_t> publicKey;
  if (configuration.publicKeyBase64)
    if (const auto decoded = foundation::base64Decode(*configuration.publicKeyBase64))
      publicKey.assign(decoded->begin(), decoded->end());
  auto engine = std::make_shared<LinuxUpdateEngine>(
      LinuxUpdateEngineSettings{.tree = {.root = inputs.package.root(),
                                         .executable = std::filesystem::path("Contents") / "MacOS" / kExecutableName},
                                .publicKey = std::move(publicKey),
                                .cacheDirectory = updateCacheDirectory(inputs.environment),
                                .relaunchHelper = inputs.package.helpersDirectory() / kRelaunchHelperName},
      inputs.transfers->multi());
  // The relaunch waits for this process to end: the ordered shut-down that SIGTERM asks for.
  auto updater = MacOSApplicationUpdater::create(std::move(configuration),
                                                 {.mainExecutor = inputs.main,
                                                  .transfers = &inputs.transfers->multi(),
                                                  .engine = std::move(engine),
                                                  .standardUserDriver = std::make_shared<UpdateProgressWindow>(),
                                                  .quitForRelaunch = [] { ::kill(::getpid(), SIGTERM); }});
  auto wake = platform::LoginSessionNotifications::start(
      {.systemBusAddress = std::nullopt, .sessionBusAddress = std::string(), .loginSessionPath = std::nullopt},
      [main = inputs.main, weak = std::weak_ptr<MacOSApplicationUpdater>(updater)](std::string_view name) {
        if (name != platform::workspace_notification::didWake) return;
        boost::asio::post(main, [weak] {
          if (auto alive = weak.lock()) alive->systemWoke();
        });
      });
  return std::make_shared<SignedFeedUpdateDriver>(updater, inputs.main, inputs.transfers, std::move(wake));
}

}  // namespace wayfern
