#pragma once
// For tests of the broker supervisor: an io_context on a thread of its own, a generation directory in a
// temporary folder, a private copy of the program the broker runs (the real provider or the fake
// broker) with its digest, and a log that records its lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_process.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/system_log.hpp"

namespace wayfern::testing {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The log has no process boundary: a recorder stands in for syslog. Lines arrive on the broker's thread.
class RecordedBrokerLog final : public platform::SystemLog {
 public:
  std::vector<std::string> lines() const {
    std::lock_guard guard(mutex_);
    return lines_;
  }
  bool contains(std::string_view text) const {
    for (const auto& line : lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 protected:
  void writeEscapedLine(const std::string& line) override {
    std::lock_guard guard(mutex_);
    lines_.push_back(line);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

inline bool processIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

using foundation::testing::eventually;

class BrokerProcessFixture : public ::testing::Test {
 public:
  using Broker = MacOSOwnedBrowserBrokerProcess;
  using Failure = MacOSOwnedBrowserBrokerFailure;
  using Case = Failure::Case;

  BrokerProcessFixture() : thread_([this] { io_.run(); }) {
    root_ = folder_.path() / "lc.abcd1234";
    fs::create_directory(root_);
    fs::permissions(root_, fs::perms::owner_all);
  }
  // The brokers go once their thread has stopped, each killing a child that still runs.
  ~BrokerProcessFixture() override {
    work_.reset();
    io_.stop();
    thread_.join();
    brokers_.clear();
  }

  // A copy of `program` in the test's folder, mode 0500 like a prepared provider.
  fs::path copyOf(const std::string& buildPathName, const std::string& name) {
    const fs::path copy = folder_.path() / name;
    fs::remove(copy);
    fs::copy_file(foundation::testing::buildPath(buildPathName), copy);
    fs::permissions(copy, static_cast<fs::perms>(0500));
    return copy;
  }
  fs::path fakeBroker() { return copyOf("CT_OWNED_RUNTIME_FAKE_BROKER", "fake-broker"); }
  fs::path realBroker() {
    return copyOf("CT_BROWSER_PROGRAM_PROVIDER_FOR_BROKER", "corvane-talvo-browser-program-provider");
  }

  static std::string digestOf(const fs::path& file) {
    const auto digest = foundation::sha256HexOfFile(file);
    EXPECT_TRUE(digest.has_value()) << file;
    return digest.value_or("");
  }

  // The fake broker's steps for its next starts.
  void script(const std::vector<std::string>& steps) const {
    std::ofstream out(root_ / "fake-broker-script", std::ios::trunc);
    for (const auto& step : steps) out << step << "\n";
  }
  std::vector<pid_t> fakeStarts() const {
    std::vector<pid_t> starts;
    std::ifstream in(root_ / "fake-broker-starts");
    for (pid_t pid = 0; in >> pid;) starts.push_back(pid);
    return starts;
  }

  std::shared_ptr<Broker> makeBroker(const fs::path& provider, Broker::Timings timings = quickTimings(),
                                     std::optional<std::string> digest = std::nullopt,
                                     platform::Environment environment = platform::Environment::of({})) {
    Broker::Configuration configuration{
        .providerURL = provider,
        .providerSHA256 = digest ? *digest : digestOf(provider),
        .rootURL = root_,
        .runtimeGeneration = generation_,
        .userHome = folder_.path().string(),
        .onUnexpectedExit =
            [this](Failure failure) {
              std::lock_guard guard(mutex_);
              unexpectedExits_.push_back(failure);
            },
        .environment = std::move(environment),
        .timings = timings,
    };
    auto broker = Broker::create(io_.get_executor(), clock_, log_, std::move(configuration));
    brokers_.push_back(broker);
    return broker;
  }

  // The broker's own timings scaled down, so faults and recoveries take a fraction of a second.
  static Broker::Timings quickTimings() {
    return {.readiness = 3'000ms,
            .readinessPoll = 10ms,
            .termination = 300ms,
            .kill = 300ms,
            .firstRecoveryDelay = 200ms,
            .longestRecoveryDelay = 1'600ms,
            .stableLifetime = 1'000ms};
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation, std::chrono::seconds limit = 20s) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    if (future.wait_for(limit) != std::future_status::ready) throw std::runtime_error("the broker never answered");
    return future.get();
  }

  std::vector<Failure> unexpectedExits() const {
    std::lock_guard guard(mutex_);
    return unexpectedExits_;
  }

  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{io_.get_executor()};
  foundation::SystemClock clock_;
  RecordedBrokerLog log_;
  foundation::testing::TemporaryDirectory folder_;
  fs::path root_;
  foundation::Uuid generation_ = foundation::Uuid::random();
  mutable std::mutex mutex_;
  std::vector<Failure> unexpectedExits_;
  std::vector<std::shared_ptr<Broker>> brokers_;
  std::thread thread_;
};

}  // namespace wayfern::testing
