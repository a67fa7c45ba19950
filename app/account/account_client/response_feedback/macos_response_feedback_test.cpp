// The feedback client against the account service stand-in's feedback routes, over loopback HTTPS.
#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"

#include <gtest/gtest.h>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/response_feedback/response_feedback_failure.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/file_user_defaults.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;
using stand_ins::AccountServiceStandIn;
using stand_ins::StandInResponse;

constexpr std::string_view kRecord = R"({"data":{"comment":"slow"},"kind":"rating"})";

class MacOSResponseFeedbackTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::waitForIdleReportingQueue(); }

  static std::shared_ptr<CorvaneURLSession> sessionFor(const AccountServiceStandIn& service) {
    return testing::sessionReaching(service, MacOSResponseFeedback::sessionConfiguration());
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    return foundation::testing::runToEnd(io_, std::move(operation));
  }

  // Begins a submission of the rated item and submits it with `images`.
  ResponseFeedbackReceipt submitRating(std::vector<ResponseFeedbackImage> images, std::string record = std::string(kRecord),
                                       std::string_view item = "item") {
    const std::string key = MacOSResponseFeedback::receiptKey("thread", "turn", item);
    const auto operation = run(feedback_.beginSubmission(key, ResponseFeedbackDirection::negative));
    EXPECT_TRUE(operation.has_value());
    ResponseFeedbackSubmission submission;
    submission.receiptKey = key;
    submission.operation = operation.value_or(foundation::Uuid::random());
    submission.direction = ResponseFeedbackDirection::negative;
    submission.reasons = {"off_topic", "slow_broken"};
    submission.modelService = "corvane";
    submission.recordBody = std::move(record);
    submission.images = std::move(images);
    submission.authorization = "feedback-token";
    return run(feedback_.submit(std::move(submission)));
  }

  std::vector<std::string> eventNames() {
    std::vector<std::string> names;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) names.push_back(event.name);
    return names;
  }

  testing::IdleReportingQueue idleBefore_;
  AccountServiceStandIn service_;
  testing::ScopedRecordingClient analytics_;
  platform::InMemoryUserDefaults defaults_;
  boost::asio::io_context io_;
  MacOSResponseFeedback feedback_{io_.get_executor(), AccountServiceStandIn::webBaseURL(), sessionFor(service_), defaults_};
};

TEST_F(MacOSResponseFeedbackTest, ReceiptKeyIsThePrefixAndTheDigestOfTheJoinedTexts) {
  const std::string key = MacOSResponseFeedback::receiptKey("a", "b", "c");
  EXPECT_TRUE(key.starts_with("corvane-talvo.response-feedback."));
  EXPECT_EQ(key.size(), std::string_view("corvane-talvo.response-feedback.").size() + 64);
  EXPECT_NE(key, MacOSResponseFeedback::receiptKey("a", "bc", ""));
}

TEST_F(MacOSResponseFeedbackTest, ReceiptsMoveThroughReadyPendingAndTheirOutcome) {
  const std::string key = MacOSResponseFeedback::receiptKey("bug-report", "settings", "r1");
  using Direction = ResponseFeedbackDirection;
  EXPECT_EQ(run(feedback_.storedReceipt(key)), std::nullopt);
  EXPECT_EQ(run(feedback_.prepareSubmission(key, Direction::positive)), (ResponseFeedbackReceipt{"ready", Direction::positive, {}}));
  const auto operation = run(feedback_.beginSubmission(key, Direction::positive));
  ASSERT_TRUE(operation.has_value());
  EXPECT_EQ(run(feedback_.beginSubmission(key, Direction::positive)), std::nullopt);
  EXPECT_EQ(run(feedback_.storedReceipt(key))->status, "busy");
  EXPECT_EQ(run(feedback_.prepareSubmission(key, Direction::negative)).status, "busy");

  // Another process finds the pending receipt left behind: its outcome is unknown, and stays so.
  MacOSResponseFeedback later(io_.get_executor(), AccountServiceStandIn::webBaseURL(), sessionFor(service_), defaults_);
  EXPECT_EQ(run(later.storedReceipt(key)), (ResponseFeedbackReceipt{"unknown", Direction::positive, {}}));
  EXPECT_EQ(run(later.beginSubmission(key, Direction::positive)), std::nullopt);
  EXPECT_EQ(run(later.prepareSubmission(key, Direction::positive)).status, "unknown");

  run(feedback_.recordFailure(key, foundation::Uuid::random(), Direction::positive));
  EXPECT_EQ(run(feedback_.storedReceipt(key))->status, "busy");
  run(feedback_.recordFailure(key, *operation, Direction::positive));
  EXPECT_EQ(run(feedback_.storedReceipt(key))->status, "failed");
  EXPECT_TRUE(run(feedback_.beginSubmission(key, Direction::positive)).has_value());
}

// The application's defaults are files, which the actor's strand may neither write nor read again after
// another writer changed them: the receipts are written and read on the blocking executor, kept in memory
// meanwhile, and found by another instance once written.
TEST_F(MacOSResponseFeedbackTest, ReceiptsInFileDefaultsAreWrittenAndReadOffTheStrand) {
  using Direction = ResponseFeedbackDirection;
  const foundation::testing::TemporaryDirectory folder;
  const std::string key = MacOSResponseFeedback::receiptKey("thread", "turn", "file");
  auto writing = platform::FileUserDefaults::open(folder.path(), "ai.corvane.talvo.feedback-test");
  auto reading = platform::FileUserDefaults::open(folder.path(), "ai.corvane.talvo.feedback-test");
  ASSERT_TRUE(writing && reading);
  foundation::BlockingExecutor blocking;
  {
    MacOSResponseFeedback feedback(io_.get_executor(), AccountServiceStandIn::webBaseURL(), sessionFor(service_),
                                   **writing, &blocking);
    EXPECT_EQ(run(feedback.prepareSubmission(key, Direction::negative)).status, "ready");
    ASSERT_TRUE(run(feedback.beginSubmission(key, Direction::negative)).has_value());
    EXPECT_EQ(run(feedback.storedReceipt(key))->status, "busy");
  }
  MacOSResponseFeedback later(io_.get_executor(), AccountServiceStandIn::webBaseURL(), sessionFor(service_),
                              **reading, &blocking);
  EXPECT_EQ(run(later.storedReceipt(key)), (ResponseFeedbackReceipt{"unknown", Direction::negative, {}}));
}

TEST_F(MacOSResponseFeedbackTest, ImagesAreUploadedInOrderAndTheirLinksJoinTheRecord) {
  service_.script(AccountServiceStandIn::kFeedbackImagePath,
                  AccountServiceStandIn::envelope(0, "ok", JsonObject{{"images", "https://localhost/one.jpg"}}));
  service_.script(AccountServiceStandIn::kFeedbackImagePath,
                  AccountServiceStandIn::envelope(0, "ok", JsonObject{{"images", "https://localhost/two.png"}}));
  const auto receipt = submitRating({{"JPEGBYTES", "image/jpeg"}, {"PNGBYTES", "image/png"}});
  EXPECT_EQ(receipt, (ResponseFeedbackReceipt{"submitted", ResponseFeedbackDirection::negative, "feedback-1"}));

  const auto uploads = service_.requestsFor(AccountServiceStandIn::kFeedbackImagePath);
  ASSERT_EQ(uploads.size(), 2u);
  const std::string contentType = uploads[0].header("Content-Type").value_or("");
  ASSERT_TRUE(contentType.starts_with("multipart/form-data; boundary=CorvaneTalvo-"));
  const std::string boundary = contentType.substr(std::string_view("multipart/form-data; boundary=").size());
  EXPECT_EQ(uploads[0].body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"feedback.jpg\"\r\n"
                             "Content-Type: image/jpeg\r\n\r\nJPEGBYTES\r\n--" + boundary + "--\r\n");
  EXPECT_NE(uploads[1].body.find("filename=\"feedback.png\""), std::string::npos);
  EXPECT_EQ(uploads[0].header("Authorization"), "feedback-token");
  EXPECT_EQ(uploads[0].header("X-App-Name"), "corvane_talvo_mac");

  const auto records = service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].header("Content-Type"), "application/json");
  const auto posted = foundation::readJson(records[0].body);
  ASSERT_TRUE(posted.has_value());
  EXPECT_EQ(*posted->find("data")->findString("files"), "https://localhost/one.jpg , https://localhost/two.png");
  EXPECT_EQ(*posted->find("data")->findString("comment"), "slow");

  EXPECT_EQ(eventNames(), (std::vector<std::string>{"response_feedback_started", "response_feedback_submitted",
                                                    "response_feedback_reason", "response_feedback_reason"}));
  EXPECT_EQ(run(feedback_.storedReceipt(MacOSResponseFeedback::receiptKey("thread", "turn", "item")))->feedbackId,
            "feedback-1");
}

TEST_F(MacOSResponseFeedbackTest, WithoutImagesTheRecordIsSentByteForByte) {
  const std::string record = R"({ "data" : {"b":1,"a":2} })";
  EXPECT_EQ(submitRating({}, record).status, "submitted");
  EXPECT_EQ(service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath).at(0).body, record);
}

TEST_F(MacOSResponseFeedbackTest, RecordAnswersAreClassifiedIntoOutcomes) {
  const std::string longIdentifier(257, 'x');
  const std::vector<std::pair<StandInResponse, ResponseFeedbackReceipt>> rows = {
      {AccountServiceStandIn::rawBody(R"({"code":0,"data":{"feedback_id":"x"}})"),
       {"submitted", ResponseFeedbackDirection::negative, "x"}},
      {AccountServiceStandIn::rawBody(R"({"code":0,"data":{"feedback_id":")" + longIdentifier + R"("}})"),
       {"submitted", ResponseFeedbackDirection::negative, std::nullopt}},
      {AccountServiceStandIn::rawBody(R"({"code":false})"), {"unknown", ResponseFeedbackDirection::negative, {}}},
      {AccountServiceStandIn::rawBody(R"({"code":true})"), {"failed", ResponseFeedbackDirection::negative, {}}},
      {AccountServiceStandIn::rawBody(R"({"code":5})"), {"failed", ResponseFeedbackDirection::negative, {}}},
      {AccountServiceStandIn::rawBody(R"({"code":5})", 500), {"unknown", ResponseFeedbackDirection::negative, {}}},
      {AccountServiceStandIn::rawBody("", 408), {"unknown", ResponseFeedbackDirection::negative, {}}},
      {AccountServiceStandIn::rawBody("", 404), {"failed", ResponseFeedbackDirection::negative, {}}},
      {StandInResponse{.status = 302, .headers = {{"Location", "https://localhost/x"}}},
       {"unknown", ResponseFeedbackDirection::negative, {}}},
      {AccountServiceStandIn::rawBody(std::string(1'048'577, ' ')), {"unknown", ResponseFeedbackDirection::negative, {}}},
      {StandInResponse{.dropConnection = true}, {"unknown", ResponseFeedbackDirection::negative, {}}},
  };
  // Each row rates an item of its own: an unknown outcome is never sent again.
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const auto& [answer, expected] = rows[row];
    service_.script(AccountServiceStandIn::kFeedbackRecordPath, answer);
    EXPECT_EQ(submitRating({}, std::string(kRecord), "item-" + std::to_string(row)), expected)
        << answer.status << " " << answer.body.substr(0, 40);
  }
}

TEST_F(MacOSResponseFeedbackTest, ARejectedUploadFailsTheSubmissionBeforeTheRecord) {
  const std::vector<std::string> badLinks = {"http://localhost/a.jpg", "https:///a.jpg", "https://user@localhost/a.jpg",
                                             "https://localhost/a,b.jpg", "https://localhost/a b.jpg",
                                             "https://localhost/" + std::string(8200, 'a')};
  for (const auto& link : badLinks) {
    service_.script(AccountServiceStandIn::kFeedbackImagePath, AccountServiceStandIn::envelope(0, "ok", JsonObject{{"images", link}}));
    EXPECT_EQ(submitRating({{"JPEG", "image/jpeg"}}).status, "failed") << link.substr(0, 40);
    (void)defaults_.remove(MacOSResponseFeedback::receiptKey("thread", "turn", "item"));
    testing::waitForIdleReportingQueue();
    const auto reports = analytics_->callsOf<platform::NonFatalExceptionModel>();
    ASSERT_EQ(reports.size(), 1u) << link.substr(0, 40);
    EXPECT_EQ(reports[0].name, "ai.corvane.talvo.feedback_upload.200");
    analytics_->clear();
  }
  EXPECT_TRUE(service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath).empty());
}

TEST_F(MacOSResponseFeedbackTest, ARecordWithoutADataObjectFailsAtTheUploadStage) {
  EXPECT_EQ(submitRating({{"JPEG", "image/jpeg"}}, R"({"kind":"rating"})").status, "failed");
  EXPECT_EQ(service_.requestsFor(AccountServiceStandIn::kFeedbackImagePath).size(), 1u);
  EXPECT_TRUE(service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath).empty());
  const auto events = analytics_->callsOf<testing::LoggedEvent>();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "response_feedback_failed");
}

TEST(ResponseFeedbackFailure, EvidenceOfAnOversizedAnswerOmitsTheBody) {
  CorvaneHTTPResponse answer{500, std::string(1'048'577, 'b'), true};
  const std::string evidence = feedbackFailureEvidence(makeFeedbackResponseError(answer, "rejected"));
  EXPECT_TRUE(evidence.starts_with("Domain: ai.corvane.talvo.feedback.response\nCode: 500\nDescription: rejected\n"
                                   "HTTP status: 500\nResponse body bytes: 1048577\nResponse body:\n"
                                   "Response body omitted: exceeds 1 MiB (1048577 bytes)."));
  EXPECT_EQ(evidence.find("bbbb"), std::string::npos);

  CorvaneHTTPResponse large{200, std::string(1'048'500, 'b'), false};
  EXPECT_TRUE(feedbackFailureEvidence(makeFeedbackResponseError(large, "x"))
                  .ends_with("Response body bytes: 1048500\nResponse body omitted: complete diagnostic exceeds 1 MiB."));
}

}  // namespace
}  // namespace wayfern
