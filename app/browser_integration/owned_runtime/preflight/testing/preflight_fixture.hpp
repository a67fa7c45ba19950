#pragma once
// For tests of the companion preflight: a private copy of the program it runs (the fake preflight
// program or the real provider), a folder where the fake records what it saw, runs on a strand of an
// io_context of their own that the test can cancel (an actor's strand, where nothing may block, as in the
// product), and a check that no descriptor of a run stays open.
#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "app/browser_integration/owned_runtime/broker/testing/broker_process_fixture.hpp"  // processIsGone
#include "app/browser_integration/owned_runtime/preflight/companion_connection_preflight.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One run of the preflight on a thread of its own.
class PreflightRunInProgress {
 public:
  PreflightRunInProgress(foundation::Clock& clock, foundation::BlockingExecutor& blocking, fs::path executable,
                         std::string digest, std::map<std::string, std::string> environment, std::string source,
                         foundation::Clock::Duration timeout)
      : result_(foundation::testing::futureOfAwaitable(
            boost::asio::make_strand(io_),
            runCompanionConnectionPreflight(clock, blocking, std::move(executable), std::move(digest),
                                            std::move(environment), std::move(source), timeout),
            cancellation_.slot())),
        thread_([this] { io_.run(); }) {}
  ~PreflightRunInProgress() {
    if (thread_.joinable()) thread_.join();
  }

  void cancel() {
    boost::asio::post(io_, [this] { cancellation_.emit(boost::asio::cancellation_type::terminal); });
  }
  // The run's value; the run must be over within `limit`.
  VadedJSONValue value(std::chrono::seconds limit = 20s) {
    if (result_.wait_for(limit) != std::future_status::ready) {
      ADD_FAILURE() << "the preflight never returned";
      std::abort();  // the run holds the fixture's folder and clock
    }
    thread_.join();
    return result_.get();
  }

 private:
  boost::asio::io_context io_;
  boost::asio::cancellation_signal cancellation_;
  std::future<VadedJSONValue> result_;
  std::thread thread_;
};

// Values compare as their text, which is what a failure shows.
inline std::string jsonText(const VadedJSONValue& value) { return foundation::writeJson(value).value_or("?"); }

inline std::size_t openDescriptorCount() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class PreflightFixture : public ::testing::Test {
 protected:
  PreflightFixture() {
    fs::create_directory(records());
    provider_ = copyOf("CT_OWNED_RUNTIME_FAKE_PREFLIGHT", "fake-preflight");
  }
  // Whatever the outcome, no descriptor of any run stays open.
  void TearDown() override { EXPECT_EQ(openDescriptorCount(), descriptorsBefore_); }

  // A copy of `program` in the test's folder, mode 0500 like a prepared provider.
  fs::path copyOf(const std::string& buildPathName, const std::string& name) const {
    const fs::path copy = folder_.path() / name;
    fs::copy_file(foundation::testing::buildPath(buildPathName), copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, static_cast<fs::perms>(0500));
    return copy;
  }
  static std::string digestOf(const fs::path& file) { return foundation::sha256HexOfFile(file).value_or(""); }

  fs::path records() const { return folder_.path() / "records"; }
  std::string record(const std::string& name) const { return foundation::testing::readTestFile(records() / name); }
  pid_t recordedProcess(const std::string& name = "pid") const {
    const std::string text = record(name);
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
  }
  // A file of `bytes` for the fake to write out.
  std::string bytesFile(const std::string& name, const std::string& bytes) const {
    foundation::testing::writeTestFile(folder_.path() / name, bytes);
    return (folder_.path() / name).string();
  }

  // The fake's environment for `settings`, with its record folder.
  std::map<std::string, std::string> fakeEnvironment(std::map<std::string, std::string> settings) const {
    settings.emplace("FAKE_PREFLIGHT_RECORD", records().string());
    return settings;
  }

  // The text of the run's value.
  std::string run(const std::map<std::string, std::string>& settings, std::string source = "{}",
                  foundation::Clock::Duration timeout = 10s) {
    PreflightRunInProgress running(clock_, blocking_, provider_, digestOf(provider_), fakeEnvironment(settings),
                                   std::move(source), timeout);
    return jsonText(running.value());
  }

  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{1};
  foundation::testing::TemporaryDirectory folder_;
  const std::size_t descriptorsBefore_ = openDescriptorCount();
  fs::path provider_;
};

}  // namespace wayfern::testing
