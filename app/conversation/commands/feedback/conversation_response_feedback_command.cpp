#include "app/conversation/commands/feedback/conversation_response_feedback_command.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"
#include "app/account/account_client/response_feedback/response_feedback_failure.hpp"
#include "app/account/account_client/response_feedback/response_feedback_image_admission.hpp"
#include "app/bug_report/session/feedback_form_rules.hpp"
#include "app/bug_report/session/feedback_record.hpp"
#include "app/conversation/commands/feedback/conversation_bug_reports.hpp"
#include "app/conversation/commands/feedback/response_feedback_target_validation.hpp"
#include "app/conversation/commands/item/conversation_command_item.hpp"
#include "app/feedback_telemetry/feedback/response_feedback_environment.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::size_t kMaximumIdentifierBytes = 256;
constexpr std::size_t kMaximumRatingDetailsCharacters = 8000;
constexpr std::size_t kMaximumRatingReasons = 7;
constexpr std::size_t kMaximumRatingImages = 3;

constexpr std::array<std::string_view, 10> kRatingKeys = {"operation",    "turnId", "itemId",  "direction", "model",
                                                          "modelService", "email",  "reasons", "details",   "images"};

// 1 to 256 bytes of UTF-8 without a control character.
bool isValidResponseFeedbackIdentifier(const std::string& text) {
  if (text.empty() || text.size() > kMaximumIdentifierBytes || !foundation::text::isValidUTF8(text)) return false;
  return std::ranges::none_of(foundation::text::scalars(text),
                              [](char32_t scalar) { return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F); });
}

// A failure report of the page, or a message of one of its bug-report forms.
bool isBugReportRequest(const JsonObject& params) {
  const std::string* operation = foundation::findString(params, "operation");
  return (operation && *operation == "reportFailure") || params.contains("reportID");
}

Json failedAnswer() { return JsonObject{{"status", "failed"}}; }

Json receiptAnswer(const ResponseFeedbackReceipt& receipt) {
  JsonObject answer{{"status", receipt.status}, {"direction", std::string(rawValue(receipt.direction))}};
  if (receipt.feedbackId) answer["feedbackId"] = *receipt.feedbackId;
  return answer;
}

Json prepareAnswer(const std::string& email, const std::optional<ResponseFeedbackReceipt>& receipt) {
  JsonObject answer{{"status", "ready"}, {"email", email}};
  if (receipt) {
    answer["status"] = receipt->status == "failed" ? "ready" : receipt->status;
    answer["direction"] = std::string(rawValue(receipt->direction));
  }
  return answer;
}

// What every operation names: the rated reply and the direction.
struct RatedReply {
  std::string operation;
  std::string turnID;
  std::string itemID;
  ResponseFeedbackDirection direction = ResponseFeedbackDirection::positive;
  std::string threadID;
};

std::optional<RatedReply> ratedReply(const JsonObject& params, const std::optional<ThreadID>& threadID) {
  if (params.empty()) return std::nullopt;
  for (const auto& [key, value] : params) {
    if (std::ranges::find(kRatingKeys, key) == kRatingKeys.end()) return std::nullopt;
  }
  const std::string* operation = foundation::findString(params, "operation");
  if (operation == nullptr || (*operation != "prepare" && *operation != "select" && *operation != "submit")) {
    return std::nullopt;
  }
  const std::string* turn = foundation::findString(params, "turnId");
  const std::string* item = foundation::findString(params, "itemId");
  if (!turn || !isValidResponseFeedbackIdentifier(*turn) || !item || !isValidResponseFeedbackIdentifier(*item)) {
    return std::nullopt;
  }
  const std::string* direction = foundation::findString(params, "direction");
  const auto parsed = direction ? foundation::caseFromName<ResponseFeedbackDirection>(*direction) : std::nullopt;
  if (!parsed || !threadID) return std::nullopt;
  return RatedReply{*operation, *turn, *item, *parsed, threadID->rawValue()};
}

std::optional<std::string> validModel(const JsonObject& params) {
  const std::string* model = foundation::findString(params, "model");
  return model && isValidResponseFeedbackIdentifier(*model) ? std::optional(*model) : std::nullopt;
}

std::optional<std::string> validModelService(const JsonObject& params) {
  const std::string* service = foundation::findString(params, "modelService");
  return service && (*service == "corvane" || *service == "vodidud") ? std::optional(*service) : std::nullopt;
}

std::string evidenceText(const ResponseFeedbackEnvironment& environment, const RatedReply& reply,
                         const JsonObject& params) {
  std::string text = environment.diagnosticSummary() + "\nRuntime thread ID: " + reply.threadID +
                     "\nRuntime turn ID: " + reply.turnID + "\nRuntime item ID: " + reply.itemID;
  if (const auto model = validModel(params)) text += "\nModel: " + *model;
  if (const auto service = validModelService(params)) text += "\nModel service: " + *service;
  return text;
}

// The form's entries, once they all hold.
struct RatingForm {
  std::string email;
  std::vector<std::string> reasons;
  std::string details;
  std::vector<ResponseFeedbackImage> images;
};

std::optional<RatingForm> ratingForm(const JsonObject& params, std::string defaultEmail,
                                     ResponseFeedbackDirection direction) {
  RatingForm form;
  const std::string* email = foundation::findString(params, "email");
  form.email = email ? std::string(foundation::text::trimmedWhiteSpace(*email)) : std::move(defaultEmail);
  if (!isAcceptableFeedbackEmail(form.email)) return std::nullopt;
  const Json* reasons = foundation::findMember(params, "reasons");
  if (reasons == nullptr || reasons->ifArray() == nullptr || reasons->ifArray()->size() > kMaximumRatingReasons) {
    return std::nullopt;
  }
  const auto& allowed = responseFeedbackReasons(direction);
  std::set<std::string, std::less<>> seen;
  for (const Json& reason : *reasons->ifArray()) {
    const std::string* code = reason.ifString();
    if (!code || std::ranges::find(allowed, std::string_view(*code)) == allowed.end() || !seen.insert(*code).second) {
      return std::nullopt;
    }
    form.reasons.push_back(*code);
  }
  const std::string* details = foundation::findString(params, "details");
  if (!details || !hasAtMostCharacters(*details, kMaximumRatingDetailsCharacters)) return std::nullopt;
  form.details = *details;
  if (const Json* images = foundation::findMember(params, "images")) {
    if (images->ifArray() == nullptr || images->ifArray()->size() > kMaximumRatingImages) return std::nullopt;
    for (const Json& image : *images->ifArray()) {
      const JsonObject* fields = image.ifObject();
      const std::string* base64 = image.findString("base64");
      const std::string* mimeType = image.findString("mimeType");
      if (!fields || fields->size() != 2 || !base64 || !mimeType) return std::nullopt;
      auto admitted = responseFeedbackImageFromBase64(*base64, *mimeType);
      if (!admitted) return std::nullopt;
      form.images.push_back(std::move(*admitted));
    }
  }
  return form;
}

std::string ratingLabel(ResponseFeedbackDirection direction) {
  return direction == ResponseFeedbackDirection::positive ? "回复优秀 / Good response" : "回复不佳 / Bad response";
}

Json ratingBody(const ResponseFeedbackEnvironment& environment, const RatingForm& form,
                ResponseFeedbackDirection direction, const std::string& evidence) {
  const std::string label = ratingLabel(direction);
  std::string reasons;
  for (const auto& reason : form.reasons) reasons += (reasons.empty() ? "" : ", ") + reason;
  return feedbackRecord(
      environment,
      {form.email, "Corvane Talvo — " + label, direction == ResponseFeedbackDirection::positive ? "Feature" : "Bug",
       "Rating: " + label + "\nReasons: " + reasons + "\n\n" + form.details + "\n\n--- Environment ---\n" + evidence});
}

ReportableError ratingError(std::string_view name) {
  return reportableErrorFromTextForms(name, "ResponseFeedbackValidationFailure." + std::string(name), 0);
}

ReportableError targetError(const ResponseFeedbackTargetFailure& failure) {
  if (const auto& runtime = failure.runtimeFailure) {
    return reportableErrorOfCase(*runtime, "AgentRuntimeBusFailure", runtime->diagnosticCode());
  }
  return ratingError(failure.kind == ResponseFeedbackTargetFailure::Kind::invalidRequest ? "invalidRequest"
                                                                                         : "unavailable");
}

class RatingCommand {
 public:
  RatingCommand(std::shared_ptr<ConversationCommandItem> item, ConversationResponseFeedbackServices services,
                ConversationBridgeCommand command)
      : item_(std::move(item)), services_(std::move(services)), command_(std::move(command)) {}

  boost::asio::awaitable<void> run() {
    const JsonObject* params = command_.params.ifObject();
    if (params && isBugReportRequest(*params)) {
      if (services_.bugReports) {
        const std::string* operation = foundation::findString(*params, "operation");
        if (operation && *operation == "reportFailure") {
          auto reporting = services_.bugReports->reportFailure(*item_, command_);
          co_return co_await std::move(reporting);
        }
        auto forwarding = services_.bugReports->forwardFormMessage(*item_, command_);
        co_return co_await std::move(forwarding);
      }
      auto refusing = answer(failedAnswer());
      co_return co_await std::move(refusing);
    }
    const auto reply = params ? ratedReply(*params, item_->threadID()) : std::nullopt;
    if (!reply) {
      auto refusing = answer(failedAnswer());
      co_return co_await std::move(refusing);
    }
    const std::string key = MacOSResponseFeedback::receiptKey(reply->threadID, reply->turnID, reply->itemID);
    if (reply->operation == "select") {
      const auto receipt = co_await services_.feedback->prepareSubmission(key, reply->direction);
      // The form opens now: its contact field starts from the account signed in now, which may not be
      // the one (or none) of when the page prepared the control.
      std::string email = co_await feedbackAccountEmail(services_.accounts);
      Json chosen = receiptAnswer(receipt);
      chosen.ifObject()->insert_or_assign("email", std::move(email));
      auto answering = answer(std::move(chosen));
      co_return co_await std::move(answering);
    }
    if (reply->operation == "prepare") {
      const std::string email = co_await feedbackAccountEmail(services_.accounts);
      const auto receipt = co_await services_.feedback->storedReceipt(key);
      auto answering = answer(prepareAnswer(email, receipt));
      co_return co_await std::move(answering);
    }
    co_await submit(*params, *reply, key);
  }

 private:
  boost::asio::awaitable<void> submit(const JsonObject& params, const RatedReply& reply, const std::string& key) {
    const auto operation = co_await services_.feedback->beginSubmission(key, reply.direction);
    if (!operation) {
      const auto stored = co_await services_.feedback->storedReceipt(key);
      Json storedAnswer = stored ? receiptAnswer(*stored) : failedAnswer();
      auto answering = answer(std::move(storedAnswer));
      co_return co_await std::move(answering);
    }
    const auto environment =
        ResponseFeedbackEnvironment::current(services_.languageCode ? services_.languageCode() : std::string("en"));
    const std::string evidence = evidenceText(environment, reply, params);
    const std::string email = co_await feedbackAccountEmail(services_.accounts);
    const auto form = ratingForm(params, email, reply.direction);
    if (!form) {
      auto failing = fail(ratingError("invalidRequest"), "validation", key, *operation, reply.direction);
      co_return co_await std::move(failing);
    }

    const auto target = co_await validateResponseFeedbackTarget(*item_, reply.turnID, reply.itemID);
    if (!target) {
      auto failing = fail(targetError(target.error()), "history_validation", key, *operation, reply.direction);
      co_return co_await std::move(failing);
    }

    auto token = co_await feedbackAccessToken(services_.accounts);
    if (!token) {
      auto failing = fail(std::move(token.error()), "account_token", key, *operation, reply.direction);
      co_return co_await std::move(failing);
    }
    // Feedback begun for a document that was replaced meanwhile is not sent.
    if (item_->generation() != command_.generation) {
      auto failing = fail(ratingError("unavailable"), "account_token", key, *operation, reply.direction);
      co_return co_await std::move(failing);
    }
    auto body = foundation::writeJson(ratingBody(environment, *form, reply.direction, evidence));
    if (!body) {
      auto failing = fail(ratingError("serialization"), "serialization", key, *operation, reply.direction);
      co_return co_await std::move(failing);
    }

    ResponseFeedbackSubmission submission;
    submission.receiptKey = key;
    submission.operation = *operation;
    submission.direction = reply.direction;
    submission.reasons = form->reasons;
    submission.recordBody = std::move(*body);
    submission.images = form->images;
    submission.authorization = std::move(*token);
    const auto recorded =
        services_.turnTelemetry ? services_.turnTelemetry(reply.turnID) : std::map<std::string, std::string>{};
    submission.analyticsParameters = recorded;
    submission.analyticsParameters.try_emplace("model_id", "unknown");
    if (const auto found = recorded.find("model_service"); found != recorded.end()) {
      submission.modelService = found->second;
    } else {
      submission.modelService = validModelService(params);
    }
    const auto receipt = co_await services_.feedback->submit(std::move(submission));
    auto answering = answer(receiptAnswer(receipt));
    co_await std::move(answering);
  }

  // Reported, analysed and recorded as the receipt's failure; the page sees "failed".
  boost::asio::awaitable<void> fail(ReportableError error, std::string stage, std::string key,
                                    foundation::Uuid operation, ResponseFeedbackDirection direction) {
    recordFeedbackFailure(error, "prepare", operation, "response", {{"preparation_stage", stage}});
    logTelemetryResponseFeedback(
        "failed", rawValue(direction), std::nullopt, std::nullopt, std::nullopt,
        {{"failure_stage", "prepare"},
         {"failure_category", std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(error.description)))},
         {"failure_code", telemetryErrorIdentifier(error)},
         {"failure_message", error.debugDescription}});
    co_await services_.feedback->recordFailure(std::move(key), operation, direction);
    auto answering = answer(failedAnswer());
    co_await std::move(answering);
  }

  boost::asio::awaitable<void> answer(Json result) {
    auto delivering = item_->deliverCommandResult(std::move(result), command_.requestID, command_.generation);
    (void)co_await std::move(delivering);
  }

  std::shared_ptr<ConversationCommandItem> item_;
  ConversationResponseFeedbackServices services_;
  ConversationBridgeCommand command_;
};

}  // namespace

ConversationCommandHandler responseFeedbackCommandHandler(std::weak_ptr<ConversationCommandItem> item,
                                                          ConversationResponseFeedbackServices services) {
  return [item = std::move(item),
          services = std::move(services)](ConversationCommandHandOff handOff) -> boost::asio::awaitable<void> {
    const auto held = item.lock();
    if (!held) co_return;
    auto command = std::make_shared<RatingCommand>(held, services, std::move(handOff.command));
    co_await command->run();
  };
}

}  // namespace wayfern
