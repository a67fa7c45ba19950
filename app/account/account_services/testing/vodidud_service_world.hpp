#pragma once
// For the VodiDUD model service's scenario tests: the service with everything it talks to running for
// real: the stand-in relay under its supervisor, a sign-in program (scripted, or the real one) under the
// driver, the keychain of a private Secret Service and a settings file in a temporary directory. Time
// for refresh schedules and deadlines is a virtual clock the test moves.
#include <boost/asio/io_context.hpp>


#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/account/account_services/vodidud_model_service_actor.hpp"
#include "app/account/relay_supervision/testing/loopback_http_get.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "app/account/vodidud_connection/testing/login_program_package.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/in_memory_user_defaults.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/keychain/vodidud_session_item.hpp"

namespace wayfern::testing {

using namespace std::chrono_literals;

inline double secondsSince1970() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class VodiDUDServiceWorld {
 public:
  // `loginProgram`: the file installed as the sign-in program; `sessionEnvironment`: what it gets
  // besides HOME, LANG and PATH.
  explicit VodiDUDServiceWorld(
      const std::filesystem::path& loginProgram = foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH"),
      std::vector<std::string> sessionEnvironment = {})
      : package_(loginProgram),
        settingsStore_(std::make_shared<MacOSWayfernSettingsStore>(
            io_.get_executor(), SettingsFile(package_.directory() / "settings" / "settings-v1.json"),
            std::make_shared<ConversationHistoryDeletedThreads>())),
        settings_(WayfernSettingsHandle::create(io_.get_executor(), settingsStore_)),
        login_(MacOSVodiDUDLoginProcess::create(io_.get_executor(), clock_,
                                                package_.configuration(std::move(sessionEnvironment)),
                                                [this](std::string url) -> boost::asio::awaitable<bool> {
                                                  openedPages.push_back(std::move(url));
                                                  co_return true;
                                                })) {
    (void)keychain_.remove(platform::vodidudSessionItem());
    // The settings folder as the store makes it (private), so tests can put a file in it.
    std::filesystem::create_directories(package_.directory() / "settings");
    std::filesystem::permissions(package_.directory() / "settings", std::filesystem::perms::owner_all);
  }

  ~VodiDUDServiceWorld() {
    if (service_) run(service_->cancelPendingWork());
    if (relay_) run(relay_->terminateChild());
    (void)keychain_.remove(platform::vodidudSessionItem());
  }

  VodiDUDModelServiceActor& service() {
    if (!service_) {
      service_ = VodiDUDModelServiceActor::create(
          io_.get_executor(),
          {WayfernSettingsAccess::available(settings_), login_, MacOSVodiDUDCredentialStore(keychain_), blocking_,
           userDefaults_, clock_, secondsSince1970, [this](std::string_view operation, std::string description) {
             reports.emplace_back(std::string(operation), std::move(description));
           }});
    }
    return *service_;
  }

  // Starts the stand-in relay (with `switches`) and attaches it to the service.
  void startRelay(const std::vector<std::string>& switches = {}) {
    const auto wrapper = package_.directory() / "relay";
    std::string script = "#!/bin/sh\nexec '" + foundation::testing::buildPath("STAND_IN_RESPONSES_RELAY_PATH") +
                         "' --record-control '" + controlRecord().string() + "'";
    for (const std::string& switchText : switches) script += " '" + switchText + "'";
    script += " \"$@\"\n";
    foundation::testing::writeTestFile(wrapper, script);
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    relay_ = MacOSResponsesRelayProcess::create(io_.get_executor(), clock_,
                                                {wrapper, "https://router.example/llm/v1", "corvane-talvo"},
                                                std::nullopt, {});
    auto started = run(relay_->start([](std::int32_t) {}));
    if (!started) throw std::runtime_error("the stand-in relay did not start: " + started.error().plainText());
    relayBaseURL_ = *started;
    run(service().startRouteRestore(relay_));
  }

  // The sign-in program's steps for one command word (the scripted program only).
  void script(const std::string& command, const std::string& steps) const { package_.script(command, steps); }

  void storeCredential(const std::string& accessToken, const std::string& accountID) {
    const std::string value =
        R"({"auth_mode":"chatgpt","tokens":{"access_token":")" + accessToken + R"(","account_id":")" + accountID + "\"}}";
    if (platform::storeData(keychain_, platform::vodidudSessionItem(), std::string(platform::kVodidudSessionLabel),
                            std::vector<std::uint8_t>(value.begin(), value.end())) != platform::kKeychainSuccess) {
      throw std::runtime_error("cannot store the credential");
    }
  }
  bool credentialStored() { return keychain_.copyData(platform::vodidudSessionItem()).status == platform::kKeychainSuccess; }

  template <typename T>
  std::future<T> spawn(boost::asio::awaitable<T> operation) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
  }

  template <typename T>
  T wait(std::future<T>& future) {
    runUntil([&] { return future.wait_for(0s) == std::future_status::ready; });
    return future.get();
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto future = spawn(std::move(operation));
    return wait(future);
  }

  void runUntil(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    io_.restart();
    while (!condition()) {
      if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("the awaited state never came");
      io_.run_one_for(10ms);
    }
  }

  // Lets the background work that is ready run for a while of real time.
  void settle(std::chrono::milliseconds realTime = 100ms) {
    io_.restart();
    io_.run_for(realTime);
  }

  // Moves the virtual clock, letting what wakes up run.
  void advance(foundation::Clock::Duration by) {
    clock_.advance(by, [this] { settle(5ms); });
  }

  VodiDUDServiceSnapshot state() { return run(service().state()); }
  void waitForState(const std::function<bool(const VodiDUDServiceSnapshot&)>& condition) {
    runUntil([&] { return condition(state()); });
  }

  // A member of the stand-in relay's control state, as JSON text.
  std::string relayState(std::string_view member) const {
    const auto document = foundation::readJson(askRelay("/control-state"));
    const foundation::Json* value = document ? document->find(member) : nullptr;
    return value ? foundation::writeJson(*value).value_or("?") : "absent";
  }

  // "action epoch" of every command the relay received, in order.
  std::vector<std::string> relayCommands() const {
    std::vector<std::string> commands;
    std::ifstream record(controlRecord());
    for (std::string line; std::getline(record, line);) {
      if (!line.starts_with("command\t")) continue;
      const auto command = foundation::readJson(line.substr(8));
      if (!command || !command->findString("action")) continue;
      commands.push_back(*command->findString("action") + " " + foundation::writeJson(*command->find("epoch")).value());
    }
    return commands;
  }

  const LoginProgramPackage& package() const { return package_; }

  std::vector<std::string> openedPages;
  std::vector<std::pair<std::string, std::string>> reports;

 private:
  std::filesystem::path controlRecord() const { return package_.directory() / "control-record"; }

  std::string askRelay(const std::string& path) const { return loopbackHTTPGet(relayBaseURL_, path).body; }

  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  foundation::BlockingExecutor blocking_;
  platform::SecretServiceKeychain keychain_;
  platform::InMemoryUserDefaults userDefaults_;
  LoginProgramPackage package_;
  std::shared_ptr<MacOSWayfernSettingsStore> settingsStore_;
  std::shared_ptr<WayfernSettingsHandle> settings_;
  std::shared_ptr<MacOSVodiDUDLoginProcess> login_;
  std::shared_ptr<MacOSResponsesRelayProcess> relay_;
  std::string relayBaseURL_;
  std::shared_ptr<VodiDUDModelServiceActor> service_;
};

}  // namespace wayfern::testing
