// Request bodies streamed from files, byte-count progress, aborts that the handler hears and the idle
// time-out, against a real loopback server.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "foundation/testing/temporary_directory.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/http/http_exchange.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace platform::http {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

constexpr auto kBodyFileTestDeadline = kWaitLimit;

std::string loopbackURL(const stand_ins::LoopbackHttpsServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.port()) + "/upload";
}

// Keeps the largest counts reported and the outcome.
class ProgressHandler final : public HttpTransferHandler {
 public:
  BodyVerdict onBody(std::string_view piece) override {
    const std::lock_guard lock(mutex_);
    body_ += piece;
    return BodyVerdict::take;
  }
  void onProgress(const HttpTransferProgress& progress) override {
    const std::lock_guard lock(mutex_);
    largest_.sent = std::max(largest_.sent, progress.sent);
    largest_.toSend = std::max(largest_.toSend, progress.toSend);
    largest_.received = std::max(largest_.received, progress.received);
  }
  void onFinished(const HttpTransferOutcome& outcome) override {
    {
      const std::lock_guard lock(mutex_);
      ++finishedCount_;
    }
    finished_.set_value(outcome);
  }

  HttpTransferOutcome awaitOutcome() {
    auto future = finished_.get_future();
    if (future.wait_for(kBodyFileTestDeadline) != std::future_status::ready) throw std::runtime_error("no end");
    return future.get();
  }
  HttpTransferProgress largest() const {
    const std::lock_guard lock(mutex_);
    return largest_;
  }
  std::string body() const {
    const std::lock_guard lock(mutex_);
    return body_;
  }
  int finishedCount() const {
    const std::lock_guard lock(mutex_);
    return finishedCount_;
  }

 private:
  mutable std::mutex mutex_;
  std::string body_;
  HttpTransferProgress largest_;
  int finishedCount_ = 0;
  std::promise<HttpTransferOutcome> finished_;
};

struct BodyFileCase {
  std::string name;
  bool sizeKnown;
};

class HttpBodyFileCases : public ::testing::TestWithParam<BodyFileCase> {};

TEST_P(HttpBodyFileCases, SendsTheFileAsTheBody) {
  foundation::testing::TemporaryDirectory directory;
  std::string bytes(300'000, '\0');
  for (std::size_t index = 0; index < bytes.size(); ++index) bytes[index] = static_cast<char>(index * 7 % 251);
  const auto file = directory.path() / "body";
  foundation::testing::writeTestFile(file, bytes);
  stand_ins::LoopbackHttpsServer server(std::nullopt, [](const stand_ins::StandInRequest&) {
    return stand_ins::StandInResponse{.body = "stored"};
  });
  HttpTransferThread thread;
  auto handler = std::make_shared<ProgressHandler>();
  HttpTransferRequest request{.url = loopbackURL(server), .headerLines = {"Expect:"}};
  request.bodyFile = HttpBodyFile{file, GetParam().sizeKnown ? std::optional<std::int64_t>(bytes.size()) : std::nullopt};
  request.reportsProgress = true;
  thread.multi().start(std::move(request), handler);
  const HttpTransferOutcome outcome = handler->awaitOutcome();

  EXPECT_EQ(outcome.code, CURLE_OK) << outcome.errorText;
  EXPECT_EQ(outcome.status, 200);
  // Sent in chunks, the count includes their framing.
  const auto sentAtLeast = static_cast<std::int64_t>(bytes.size());
  const auto sentAtMost = sentAtLeast + (GetParam().sizeKnown ? 0 : 4096);
  EXPECT_GE(outcome.bodyBytesSent, sentAtLeast);
  EXPECT_LE(outcome.bodyBytesSent, sentAtMost);
  EXPECT_EQ(outcome.bodyBytesReceived, 6);
  EXPECT_EQ(handler->body(), "stored");
  EXPECT_EQ(handler->largest().sent, outcome.bodyBytesSent);
  EXPECT_EQ(handler->largest().toSend, GetParam().sizeKnown ? static_cast<std::int64_t>(bytes.size()) : 0);
  const auto received = server.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].body, bytes);
  EXPECT_EQ(received[0].header("Transfer-Encoding").has_value(), !GetParam().sizeKnown);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HttpBodyFileCases,
                         ::testing::Values(BodyFileCase{"KnownSize", true}, BodyFileCase{"UnknownSize", false}),
                         [](const auto& tested) { return tested.param.name; });

TEST(HttpBodyFile, AMissingFileEndsTheTransferWithItsError) {
  foundation::testing::TemporaryDirectory directory;
  stand_ins::LoopbackHttpsServer server(std::nullopt, [](const stand_ins::StandInRequest&) {
    return stand_ins::StandInResponse{};
  });
  HttpTransferThread thread;
  auto handler = std::make_shared<ProgressHandler>();
  HttpTransferRequest request{.url = loopbackURL(server)};
  request.bodyFile = HttpBodyFile{directory.path() / "missing", 10};
  thread.multi().start(std::move(request), handler);
  const HttpTransferOutcome outcome = handler->awaitOutcome();
  EXPECT_EQ(outcome.code, CURLE_READ_ERROR);
  EXPECT_EQ(outcome.systemError, ENOENT);
  EXPECT_NE(outcome.errorText.find("missing"), std::string::npos) << outcome.errorText;
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpMultiAbort, TheHandlerHearsTheAbortOnce) {
  stand_ins::LoopbackHttpsServer server(std::nullopt, [](const stand_ins::StandInRequest&) {
    return stand_ins::StandInResponse{.chunks = {{"partial", 0ms}}, .streamEnd = stand_ins::StandInStreamEnd::stall};
  });
  HttpTransferThread thread;
  auto handler = std::make_shared<ProgressHandler>();
  const auto transfer = thread.multi().start({.url = loopbackURL(server)}, handler);
  for (auto until = std::chrono::steady_clock::now() + kBodyFileTestDeadline;
       handler->body().empty() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(10ms);
  }
  thread.multi().abort(transfer);
  const HttpTransferOutcome outcome = handler->awaitOutcome();
  EXPECT_EQ(outcome.code, CURLE_ABORTED_BY_CALLBACK);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.bodyBytesReceived, 7);
  thread.multi().abort(transfer);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(handler->finishedCount(), 1);
}

TEST(HttpIdleTimeout, EndsATransferWhoseBytesStopMoving) {
  stand_ins::LoopbackHttpsServer server(std::nullopt, [](const stand_ins::StandInRequest&) {
    return stand_ins::StandInResponse{.chunks = {{"partial", 0ms}}, .streamEnd = stand_ins::StandInStreamEnd::stall};
  });
  HttpTransferThread thread;
  auto handler = std::make_shared<ProgressHandler>();
  HttpTransferRequest request{.url = loopbackURL(server)};
  request.profile.idleTimeout = 1s;
  const auto started = std::chrono::steady_clock::now();
  thread.multi().start(std::move(request), handler);
  const HttpTransferOutcome outcome = handler->awaitOutcome();
  EXPECT_EQ(outcome.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(handler->body(), "partial");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

}  // namespace
}  // namespace platform::http
