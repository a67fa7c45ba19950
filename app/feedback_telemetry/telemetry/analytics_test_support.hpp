#pragma once
// For the telemetry tests: a client that records every call in order (in process, no boundary to
// cross), installed as the process's client for the scope of a test; and a gate a queued job can
// wait at until the test opens it.
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "platform/analytics/analytics_crash_client.hpp"

namespace wayfern::testing {

struct LoggedEvent {
  std::string name;
  platform::AnalyticsParameters parameters;
  friend bool operator==(const LoggedEvent&, const LoggedEvent&) = default;
};
struct UserIDSet {
  std::optional<std::string> identifier;
  friend bool operator==(const UserIDSet&, const UserIDSet&) = default;
};
struct UserPropertySet {
  std::string name;
  std::optional<std::string> value;
  friend bool operator==(const UserPropertySet&, const UserPropertySet&) = default;
};
struct CrashUserIDSet {
  std::string identifier;
  friend bool operator==(const CrashUserIDSet&, const CrashUserIDSet&) = default;
};
struct CustomKeysSet {
  std::map<std::string, std::string> keys;
  friend bool operator==(const CustomKeysSet&, const CustomKeysSet&) = default;
};
struct LogAppended {
  std::string line;
  friend bool operator==(const LogAppended&, const LogAppended&) = default;
};
using ClientCall = std::variant<LoggedEvent, UserIDSet, UserPropertySet, CrashUserIDSet, CustomKeysSet, LogAppended,
                                platform::NonFatalExceptionModel>;

class RecordingAnalyticsCrashClient final : public platform::AnalyticsCrashClient {
 public:
  void setAnalyticsCollectionEnabled(bool) override {}
  void setCrashCollectionEnabled(bool) override {}
  void logEvent(std::string_view name, platform::AnalyticsParameters parameters) override {
    record(LoggedEvent{std::string(name), std::move(parameters)});
  }
  void setUserID(std::optional<std::string> identifier) override { record(UserIDSet{std::move(identifier)}); }
  void setUserProperty(std::string_view name, std::optional<std::string> value) override {
    record(UserPropertySet{std::string(name), std::move(value)});
  }
  void setCrashUserID(std::string identifier) override { record(CrashUserIDSet{std::move(identifier)}); }
  void setCustomKeys(const std::map<std::string, std::string>& keys) override { record(CustomKeysSet{keys}); }
  void appendLog(std::string_view line) override { record(LogAppended{std::string(line)}); }
  void recordNonFatal(const platform::NonFatalExceptionModel& model) override { record(model); }

  std::vector<ClientCall> calls() const {
    const std::lock_guard guard(mutex_);
    return calls_;
  }
  // The calls of one kind, in order.
  template <typename Call>
  std::vector<Call> callsOf() const {
    std::vector<Call> found;
    for (const auto& call : calls()) {
      if (const auto* match = std::get_if<Call>(&call)) found.push_back(*match);
    }
    return found;
  }
  // The events as their builders made them, without the pipeline's stamps.
  std::vector<LoggedEvent> eventsWithoutStamps() const {
    auto logged = callsOf<LoggedEvent>();
    for (auto& event : logged) {
      event.parameters.erase("schema_version");
      event.parameters.erase("service_environment");
    }
    return logged;
  }
  void clear() {
    const std::lock_guard guard(mutex_);
    calls_.clear();
  }

 private:
  void record(ClientCall call) {
    const std::lock_guard guard(mutex_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mutex_;
  std::vector<ClientCall> calls_;
};

// Installs a recording client as the process's client and takes it away again.
class ScopedRecordingClient {
 public:
  ScopedRecordingClient() : client_(std::make_shared<RecordingAnalyticsCrashClient>()) {
    previous_ = platform::replaceSharedAnalyticsCrashClient(client_);
  }
  ~ScopedRecordingClient() { platform::replaceSharedAnalyticsCrashClient(previous_); }
  ScopedRecordingClient(const ScopedRecordingClient&) = delete;
  ScopedRecordingClient& operator=(const ScopedRecordingClient&) = delete;

  RecordingAnalyticsCrashClient& operator*() const { return *client_; }
  RecordingAnalyticsCrashClient* operator->() const { return client_.get(); }

 private:
  std::shared_ptr<RecordingAnalyticsCrashClient> client_;
  std::shared_ptr<platform::AnalyticsCrashClient> previous_;
};

// How long a test lets the reporting worker take to become idle.
inline constexpr std::chrono::seconds kIdleDeadline = foundation::testing::kWaitLimit;

// A job waits at `pass()` until the test calls `open()`; the test learns that the job got there
// through `reached()`. Both waits end after `kLongestWait` at the latest.
class Gate {
 public:
  static constexpr std::chrono::seconds kLongestWait = foundation::testing::kWaitLimit;

  void pass() {
    reached_.set_value();
    (void)opened_.get_future().wait_for(kLongestWait);
  }
  bool reached() { return reachedFuture_.wait_for(kLongestWait) == std::future_status::ready; }
  void open() { opened_.set_value(); }

 private:
  std::promise<void> reached_;
  std::future<void> reachedFuture_ = reached_.get_future();
  std::promise<void> opened_;
};

}  // namespace wayfern::testing
