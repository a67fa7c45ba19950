#pragma once
// The conversation page's "responseFeedback" command: a failure report of the page ("reportFailure") and
// the messages of its bug-report forms (they carry "reportID") go to the page's bug reports; everything else
// is the rating of one agent reply of the item's thread ("prepare", "select", "submit" with turn, item and
// direction). A submission is checked field by field,
// proven against the runtime's history, composed and handed to the feedback client, which keeps one
// receipt per rated reply; every failure after the submission was begun is reported, analysed and
// leaves the receipt "failed". The page gets one command result, {"status": "failed"} for every refusal.
#include <functional>
#include <memory>
#include <string>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/conversation/commands/dispatch/conversation_command_handlers.hpp"

namespace wayfern {

class ConversationBugReports;
class ConversationCommandItem;
class MacOSResponseFeedback;

struct ConversationResponseFeedbackServices {
  std::shared_ptr<MacOSResponseFeedback> feedback;  // required
  CorvaneAccountAccess accounts;
  // The locale code of the effective interface language, read at each submission.
  std::function<std::string()> languageCode;
  // The telemetry attributes recorded for a turn (its "model_id", "model_service"...); none: nothing recorded.
  std::function<std::map<std::string, std::string>(const std::string& turnID)> turnTelemetry;
  // The page's bug-report forms: its failure reports and the forms' messages; none: they answer "failed".
  std::shared_ptr<ConversationBugReports> bugReports;
};

// The handler of the item's "responseFeedback" commands; the item is held weakly.
ConversationCommandHandler responseFeedbackCommandHandler(std::weak_ptr<ConversationCommandItem> item,
                                                          ConversationResponseFeedbackServices services);

}  // namespace wayfern
