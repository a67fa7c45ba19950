#pragma once
// MacOSResponseFeedback: delivers ratings of agent responses and bug reports to the maker's feedback
// API. It uploads the attached images one at a time, adds their links to the record, posts the record,
// classifies the answer, and keeps a receipt per rated item in the user defaults so that an item is not
// sent twice while its submission runs or after an outcome it cannot establish. Nothing fails to the
// caller: `submit` always answers a receipt; failures go to error reports and analytics.
//
// An actor: receipts and the submissions allowed to run change only on its strand; the network waits
// suspend without holding it.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/account/account_client/api/corvane_url_session.hpp"
#include "app/account/account_client/response_feedback/response_feedback_receipt.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/deferred_user_defaults_writes.hpp"
#include "platform/user_defaults.hpp"

namespace wayfern {

struct ResponseFeedbackImage {
  std::string data;  // the image file's bytes
  std::string mimeType;
  friend bool operator==(const ResponseFeedbackImage&, const ResponseFeedbackImage&) = default;
};

struct ResponseFeedbackSubmission {
  std::string receiptKey;
  foundation::Uuid operation;  // from `beginSubmission`
  ResponseFeedbackDirection direction = ResponseFeedbackDirection::positive;
  std::vector<std::string> reasons;
  std::optional<std::string> modelService;
  std::string recordBody;  // the record's JSON, composed by the feedback window
  std::vector<ResponseFeedbackImage> images;
  std::optional<std::string> authorization;
  std::optional<std::string> surface;  // "settings" or "conversation" for a bug report; none for a rating
  std::map<std::string, std::string> analyticsParameters;
};

class MacOSResponseFeedback final : public foundation::Actor {
 public:
  static constexpr std::size_t kAnswerBodyLimit = 1'048'576;

  // Requests go to `webBaseURL` + "/api/v1/app/feedback/..." through `session` (30 s time-outs in the
  // application); receipts live in `defaults`, written on `blocking` (none: at once); both must outlive
  // the object.
  MacOSResponseFeedback(const boost::asio::any_io_executor& executor, std::string webBaseURL,
                        std::shared_ptr<CorvaneURLSession> session, platform::UserDefaults& defaults,
                        foundation::BlockingExecutor* blocking = nullptr);

  // The configuration of the session the application gives it.
  static CorvaneURLSessionConfiguration sessionConfiguration();

  // "corvane-talvo.response-feedback." + the SHA-256 (lower-case hex) of the three texts joined by NUL.
  static std::string receiptKey(std::string_view first, std::string_view second, std::string_view third);

  // A stored "pending" receipt reads as "busy" while its submission runs here, else as "unknown".
  boost::asio::awaitable<std::optional<ResponseFeedbackReceipt>> storedReceipt(std::string key);
  boost::asio::awaitable<ResponseFeedbackReceipt> prepareSubmission(std::string key, ResponseFeedbackDirection direction);
  // The operation allowed to submit, or nothing while a submission runs or its outcome is not known.
  boost::asio::awaitable<std::optional<foundation::Uuid>> beginSubmission(std::string key,
                                                                          ResponseFeedbackDirection direction);
  boost::asio::awaitable<void> recordFailure(std::string key, foundation::Uuid operation,
                                             ResponseFeedbackDirection direction);
  boost::asio::awaitable<ResponseFeedbackReceipt> submit(ResponseFeedbackSubmission submission);

 private:
  // Brings the key's receipt into memory: the defaults are read once per key, on the blocking executor.
  boost::asio::awaitable<void> loadReceipt(std::string key);
  // The receipt of a loaded key.
  std::optional<ResponseFeedbackReceipt> readReceipt(const std::string& key) const;
  void storeReceipt(const ResponseFeedbackReceipt& receipt, const std::string& key);
  // Stores the receipt, ends the key's submission and answers the receipt.
  ResponseFeedbackReceipt finish(const ResponseFeedbackSubmission& submission, ResponseFeedbackReceipt receipt);
  CorvaneHTTPRequest feedbackRequest(std::string_view path, std::string contentType, std::string body,
                                     const std::optional<std::string>& authorization) const;
  boost::asio::awaitable<ResponseFeedbackReceipt> submitOnStrand(ResponseFeedbackSubmission submission);
  // The failure of an upload, a link merge or a cancellation before the record: reported, analysed,
  // and the submission ends "failed".
  ResponseFeedbackReceipt uploadFailed(const ResponseFeedbackSubmission& submission, const ReportableError& error,
                                       std::size_t attachmentIndex);

  std::string webBaseURL_;
  std::shared_ptr<CorvaneURLSession> session_;
  platform::UserDefaults& defaults_;
  foundation::BlockingExecutor* blocking_;
  std::map<std::string, foundation::Uuid> inFlight_;  // strand only
  // Strand only: each key's receipt as read from the defaults once, or as stored here since (its write may
  // still run); none when the defaults hold none.
  std::map<std::string, std::optional<ResponseFeedbackReceipt>> known_;
  platform::DeferredUserDefaultsWrites writes_;
};

}  // namespace wayfern
