#include "platform/analytics/analytics_uploader.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/analytics/local_analytics_crash_client.hpp"
#include "platform/testing/captured_system_log.hpp"

namespace platform {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using platform::testing::CapturedSystemLog;
namespace fs = std::filesystem;
using asio::ip::tcp;
using foundation::Json;
using foundation::testing::TemporaryDirectory;
using namespace std::chrono_literals;

constexpr auto kGenerousWait = 30s;
// An event record of the tests ("n" below 10) with its line feed.
constexpr std::size_t kEventRecordBytes =
    std::string_view(
        R"({"kind":"event","name":"e","parameters":{"n":0},"recorded_at":"2025-01-02T03:04:05.678Z","user_properties":{}})")
        .size() +
    1;

struct ReceivedRequest {
  unsigned status;  // the answer
  std::string method;
  std::string target;
  std::string contentType;
  std::string body;
};

// A collector on the loopback interface. It reads every request, keeps it, and answers with the
// status its script gives for the request's number (counting from 0); while holding, it answers
// nothing until it is released or goes.
class LoopbackCollector {
 public:
  LoopbackCollector() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}), gate_(io_) {
    gate_.expires_at(asio::steady_timer::time_point::max());
    foundation::spawnTask(io_, accept(), "collector acceptor");
    thread_ = std::thread([this] { io_.run(); });
  }
  ~LoopbackCollector() {
    io_.stop();
    thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/collect"; }

  void answer(std::function<unsigned(std::size_t request)> script) {
    const std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  void hold() {
    const std::lock_guard lock(mutex_);
    holding_ = true;
  }

  std::vector<ReceivedRequest> requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }
  bool waitForRequests(std::size_t count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, kGenerousWait, [&] { return requests_.size() >= count; });
  }

 private:
  asio::awaitable<void> accept() {
    for (;;) {
      boost::system::error_code error;
      tcp::socket socket = co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;
      foundation::spawnTask(io_, serve(std::move(socket)), "collector connection");
    }
  }

  asio::awaitable<void> serve(tcp::socket socket) {
    boost::beast::flat_buffer buffer;
    for (;;) {
      boost::system::error_code error;
      http::request_parser<http::string_body> parser;
      parser.body_limit(64 * 1024 * 1024);
      co_await http::async_read(socket, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;
      const auto request = parser.release();
      unsigned status = 200;
      bool holding = false;
      {
        const std::lock_guard lock(mutex_);
        status = script_(requests_.size());
        holding = holding_;
        requests_.push_back({status, std::string(request.method_string()), std::string(request.target()),
                             std::string(request[http::field::content_type]), request.body()});
      }
      arrived_.notify_all();
      if (holding) co_await gate_.async_wait(asio::redirect_error(asio::use_awaitable, error));
      http::response<http::string_body> response{static_cast<http::status>(status), request.version()};
      response.keep_alive(request.keep_alive());
      response.prepare_payload();
      co_await http::async_write(socket, response, asio::redirect_error(asio::use_awaitable, error));
      if (error || !response.keep_alive()) co_return;
    }
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::steady_timer gate_;  // never expires: held answers wait on it until the collector goes
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::function<unsigned(std::size_t)> script_ = [](std::size_t) { return 200u; };
  bool holding_ = false;
  std::vector<ReceivedRequest> requests_;
  std::thread thread_;
};

// A loopback port nobody listens on.
unsigned short closedPort() {
  asio::io_context io;
  const tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

AnalyticsUploadEndpoint endpoint(const std::string& url) {
  auto parsed = AnalyticsUploadEndpoint::parse(url);
  EXPECT_TRUE(parsed) << url;
  return *parsed;
}

AnalyticsUploadOptions uploadTo(const std::string& url) {
  // No round starts by itself within a test: each is asked for with uploadNow.
  return {.endpoint = endpoint(url), .interval = 1h};
}

std::shared_ptr<LocalAnalyticsCrashClient> openClient(const fs::path& directory, AnalyticsUploadOptions upload,
                                                      std::uint64_t maximumFileBytes = 1 << 20) {
  auto client = LocalAnalyticsCrashClient::open(directory, {.maximumFileBytes = maximumFileBytes, .upload = upload});
  if (!client) {
    ADD_FAILURE() << client.error().describe();
    return nullptr;
  }
  (*client)->setAnalyticsCollectionEnabled(true);
  (*client)->setCrashCollectionEnabled(true);
  return *client;
}

AnalyticsUploadRound uploadNow(LocalAnalyticsCrashClient& client) {
  auto round = client.uploadNow(kGenerousWait);
  EXPECT_TRUE(round) << "the round did not finish";
  return round ? *round : AnalyticsUploadRound{.failure = AnalyticsUploadFailure{AnalyticsUploadFailure::Kind::stopped}};
}

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  EXPECT_TRUE(text.empty()) << "a body ends with a line feed";
  return lines;
}

// The event numbers ("n") of the records, in order.
std::vector<std::int64_t> eventNumbers(const std::vector<Json>& records) {
  std::vector<std::int64_t> numbers;
  for (const Json& record : records) {
    const Json* parameters = record.find("parameters");
    const Json* number = parameters != nullptr ? parameters->find("n") : nullptr;
    if (number != nullptr && number->ifInteger() != nullptr) numbers.push_back(*number->ifInteger());
  }
  return numbers;
}

std::vector<Json> receivedRecords(const LoopbackCollector& collector, bool onlyAccepted = false) {
  std::vector<Json> records;
  for (const auto& request : collector.requests()) {
    if (onlyAccepted && request.status / 100 != 2) continue;
    for (const auto& line : linesOf(request.body)) {
      auto record = foundation::readJson(line);
      EXPECT_TRUE(record) << line;
      if (record) records.push_back(std::move(*record));
    }
  }
  return records;
}

std::vector<Json> acceptedRecords(const LoopbackCollector& collector) { return receivedRecords(collector, true); }

std::vector<Json> storedRecords(const fs::path& directory, std::string_view file) {
  auto lines = readJsonLines(directory / file);
  EXPECT_TRUE(lines);
  return lines ? *lines : std::vector<Json>{};
}

std::vector<std::int64_t> storedEventNumbers(const fs::path& directory) {
  return eventNumbers(storedRecords(directory, LocalAnalyticsCrashClient::kEventsFileName));
}

std::vector<std::int64_t> upTo(std::int64_t count, std::int64_t from = 0) {
  std::vector<std::int64_t> numbers;
  for (std::int64_t number = from; number < count; ++number) numbers.push_back(number);
  return numbers;
}

void logEvents(LocalAnalyticsCrashClient& client, std::int64_t count, std::int64_t from = 0) {
  for (std::int64_t number = from; number < from + count; ++number) client.logEvent("e", {{"n", number}});
}

TEST(AnalyticsUploadEndpoint, IsAnAbsoluteHTTPOrHTTPSURLWithAHost) {
  using Refusal = AnalyticsUploadEndpoint::Refusal;
  struct Case {
    std::string_view text;
    std::optional<Refusal> refusal;
  };
  const Case cases[] = {
      {"https://collector.example/v1/records", std::nullopt},
      {"http://127.0.0.1:8080/collect?key=k", std::nullopt},
      {"collector.example/v1/records", Refusal::notAURL},
      {"", Refusal::notAURL},
      {"https://", Refusal::notAURL},
      {"file:///tmp/records", Refusal::notHTTP},
      {"ftp://collector.example/records", Refusal::notHTTP},
  };
  for (const auto& c : cases) {
    const auto parsed = AnalyticsUploadEndpoint::parse(c.text);
    if (!c.refusal) {
      EXPECT_TRUE(parsed) << c.text;
    } else {
      EXPECT_FALSE(parsed) << c.text;
      if (!parsed) {
        EXPECT_EQ(parsed.error(), *c.refusal) << c.text << ": " << describe(parsed.error());
      }
    }
  }
}

TEST(AnalyticsUploadDelay, DoublesAfterEachFailedRoundUpToTheMaximum) {
  const AnalyticsUploadOptions options{.endpoint = endpoint("https://collector.example/"),
                                       .interval = 5min,
                                       .maximumBackOff = 1h};
  const std::pair<int, std::chrono::milliseconds> cases[] = {{0, 5min}, {1, 10min}, {2, 20min},
                                                             {3, 40min}, {4, 1h},   {1000, 1h}};
  for (const auto& [failedRounds, delay] : cases) EXPECT_EQ(analyticsUploadDelay(options, failedRounds), delay);
  const AnalyticsUploadOptions shortMaximum{.endpoint = options.endpoint, .interval = 5min, .maximumBackOff = 1min};
  EXPECT_EQ(analyticsUploadDelay(shortMaximum, 3), 5min);
}

TEST(AnalyticsUploader, SendsEveryRecordInOrderInBoundedRequestsAndTheStoreKeepsNothingSent) {
  const TemporaryDirectory temporary;
  LoopbackCollector collector;
  AnalyticsUploadOptions options = uploadTo(collector.url());
  options.maximumRequestBytes = 400;
  auto client = openClient(temporary.path(), options);
  logEvents(*client, 10);
  client->appendLog("task_lifecycle state=started");
  client->recordNonFatal({"ai.corvane.talvo.sync.7", "it failed", {}});

  EXPECT_EQ(uploadNow(*client), (AnalyticsUploadRound{.recordsSent = 12}));

  const auto requests = collector.requests();
  ASSERT_GT(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/collect");
    EXPECT_EQ(request.contentType, "application/x-ndjson");
    EXPECT_LE(request.body.size(), options.maximumRequestBytes);
  }
  const auto received = receivedRecords(collector);
  ASSERT_EQ(received.size(), 12u);
  EXPECT_EQ(eventNumbers(received), upTo(10));
  EXPECT_EQ(*received[10].find("kind"), Json("log"));
  EXPECT_EQ(*received[11].find("kind"), Json("non_fatal"));
  EXPECT_TRUE(storedRecords(temporary.path(), LocalAnalyticsCrashClient::kEventsFileName).empty());
  EXPECT_TRUE(storedRecords(temporary.path(), LocalAnalyticsCrashClient::kCrashReportsFileName).empty());

  // Later records go in a later round; nothing is sent twice.
  logEvents(*client, 1, 10);
  EXPECT_EQ(uploadNow(*client), (AnalyticsUploadRound{.recordsSent = 1}));
  EXPECT_EQ(eventNumbers(receivedRecords(collector)), upTo(11));
  EXPECT_EQ(uploadNow(*client), AnalyticsUploadRound{});
}

TEST(AnalyticsUploader, KeepsWhatTheCollectorDidNotAcceptForTheNextRound) {
  using Kind = AnalyticsUploadFailure::Kind;
  struct Case {
    std::string_view name;
    std::function<unsigned(std::size_t)> script;
    bool reachable;
    std::size_t sentInFirstRound;
    Kind failure;
  };
  const Case cases[] = {
      {"server error", [](std::size_t) { return 500u; }, true, 0, Kind::rejected},
      {"accepts the first request only", [](std::size_t request) { return request == 0 ? 204u : 503u; }, true, 4,
       Kind::rejected},
      {"redirect, which is not followed", [](std::size_t) { return 307u; }, true, 0, Kind::rejected},
      {"connection refused", nullptr, false, 0, Kind::unreachable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryDirectory temporary;
    LoopbackCollector collector;
    if (c.script) collector.answer(c.script);
    AnalyticsUploadOptions options =
        uploadTo(c.reachable ? collector.url() : "http://127.0.0.1:" + std::to_string(closedPort()) + "/collect");
    options.maximumRequestBytes = 4 * kEventRecordBytes;
    auto client = openClient(temporary.path(), options);
    logEvents(*client, 10);

    const AnalyticsUploadRound first = uploadNow(*client);
    EXPECT_EQ(first.recordsSent, c.sentInFirstRound);
    ASSERT_TRUE(first.failure);
    EXPECT_EQ(first.failure->kind, c.failure) << first.failure->describe();
    EXPECT_EQ(storedEventNumbers(temporary.path()), upTo(10, static_cast<std::int64_t>(c.sentInFirstRound)));

    if (!c.reachable) continue;
    collector.answer([](std::size_t) { return 200u; });
    EXPECT_EQ(uploadNow(*client).recordsSent, 10 - c.sentInFirstRound);
    EXPECT_TRUE(storedEventNumbers(temporary.path()).empty());
    EXPECT_EQ(eventNumbers(acceptedRecords(collector)), upTo(10));
  }
}

TEST(AnalyticsUploader, ACollectorThatDoesNotAnswerInTimeKeepsTheRecords) {
  const TemporaryDirectory temporary;
  LoopbackCollector collector;
  collector.hold();
  AnalyticsUploadOptions options = uploadTo(collector.url());
  options.requestTimeout = 200ms;
  auto client = openClient(temporary.path(), options);
  logEvents(*client, 3);

  const AnalyticsUploadRound round = uploadNow(*client);
  ASSERT_TRUE(round.failure);
  EXPECT_EQ(round.failure->kind, AnalyticsUploadFailure::Kind::timedOut) << round.failure->describe();
  EXPECT_EQ(collector.requests().size(), 1u);
  EXPECT_EQ(storedEventNumbers(temporary.path()), upTo(3));
}

TEST(AnalyticsUploader, StopsPromptlyWithARequestInFlightAndKeepsItsRecords) {
  const TemporaryDirectory temporary;
  LoopbackCollector collector;
  collector.hold();
  AnalyticsUploadOptions options = uploadTo(collector.url());
  options.requestTimeout = 10min;
  options.interval = 1ms;  // the first round starts on its own
  auto client = openClient(temporary.path(), options);
  logEvents(*client, 3);
  ASSERT_TRUE(collector.waitForRequests(1));

  const auto started = std::chrono::steady_clock::now();
  client.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(storedEventNumbers(temporary.path()), upTo(3));
}

TEST(AnalyticsUploader, TheStoreStaysWholeWhileRecordsAreAppendedDuringRounds) {
  const TemporaryDirectory temporary;
  LoopbackCollector collector;
  // Every fifth request fails, so rounds also end early and keep what is left.
  collector.answer([](std::size_t request) { return request % 5 == 4 ? 500u : 200u; });
  AnalyticsUploadOptions options = uploadTo(collector.url());
  options.maximumRequestBytes = 4096;
  auto client = openClient(temporary.path(), options, 64 << 20);
  constexpr std::int64_t kRecords = 3000;

  std::atomic<bool> writing = true;
  std::thread writer([&] {
    logEvents(*client, kRecords);
    writing = false;
  });
  while (writing) uploadNow(*client);
  writer.join();
  for (int round = 0; round < 200 && !storedEventNumbers(temporary.path()).empty(); ++round) uploadNow(*client);

  EXPECT_TRUE(storedEventNumbers(temporary.path()).empty());
  // Every record was accepted exactly once, in the order it was written.
  EXPECT_EQ(eventNumbers(acceptedRecords(collector)), upTo(kRecords));
}

TEST(AnalyticsUploader, DropsARecordNoRequestCanCarryAndLogsFailuresWithoutTheEndpoint) {
  const TemporaryDirectory temporary;
  LoopbackCollector collector;
  JsonLinesFile file(temporary.path() / "records.jsonl", 1 << 20);
  ASSERT_TRUE(file.append(R"({"n":1})"));
  ASSERT_TRUE(file.append(R"({"n":2,"long":")" + std::string(200, 'x') + R"("})"));
  ASSERT_TRUE(file.append(R"({"n":3})"));
  CapturedSystemLog log;
  std::string url = collector.url();
  url.replace(url.find("127.0.0.1"), 0, "user:secret-password@");
  url += "?key=secret-key";
  AnalyticsUploadOptions options = uploadTo(url);
  options.maximumRequestBytes = 100;
  AnalyticsUploader uploader({&file}, options, log);

  const auto sent = uploader.uploadNow(kGenerousWait);
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, (AnalyticsUploadRound{.recordsSent = 2, .recordsDropped = 1}));
  const auto requests = collector.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body + requests[1].body, "{\"n\":1}\n{\"n\":3}\n");
  EXPECT_EQ(requests[0].target, "/collect?key=secret-key");

  ASSERT_TRUE(file.append(R"({"n":4})"));
  collector.answer([](std::size_t) { return 500u; });
  ASSERT_TRUE(uploader.uploadNow(kGenerousWait));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Corvane Talvo analytics upload: dropped a record of 218 bytes that no request can carry");
  EXPECT_EQ(lines[1],
            "Corvane Talvo analytics upload: the collector answered with HTTP status 500; the records stay in the "
            "store");
}

}  // namespace
}  // namespace platform
