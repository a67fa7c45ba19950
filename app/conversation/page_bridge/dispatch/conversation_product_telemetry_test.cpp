#include "app/conversation/page_bridge/dispatch/conversation_product_telemetry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/file_user_defaults.hpp"

namespace wayfern {
namespace {

using Result = ConversationProductTelemetryResult;

class ConversationProductTelemetryTest : public ::testing::Test {
 protected:
  ConversationProductTelemetryTest() {
    context_.generation = generation_;
    context_.threadID = ThreadID::initValidatingAppServerValue("thread-1").value();
    context_.submissionSourceProperties = {{"entry_point", "companion"}, {"app_name", "Editor"}};
    context_.turnAttributes = [](std::string_view turnID) -> TelemetryTextParameters {
      if (turnID == "turn-7") return {{"model_service", "vodidud"}};
      return {};
    };
    context_.defaults = defaults_.get();
  }

  // A report of the current document with the members of `json` (an object's text) added.
  Result report(const std::string& json) {
    auto body = foundation::readJson(json).value();
    body.ifObject()->emplace("kind", "productTelemetry");
    body.ifObject()->try_emplace("generation", generation_.text());
    return handleProductTelemetry(body, context_);
  }
  // The single event logged since the last call, without the pipeline's stamps.
  testing::LoggedEvent loggedEvent() {
    auto events = client_->callsOf<testing::LoggedEvent>();
    client_->clear();
    EXPECT_EQ(events.size(), 1U);
    if (events.empty()) return {};
    events.back().parameters.erase("schema_version");
    events.back().parameters.erase("service_environment");
    return events.back();
  }
  bool nothingLogged() {
    const bool none = client_->callsOf<testing::LoggedEvent>().empty();
    client_->clear();
    return none;
  }

  ConversationDocumentGeneration generation_ = ConversationDocumentGeneration::random();
  foundation::testing::TemporaryDirectory directory_;
  std::unique_ptr<platform::UserDefaults> defaults_ =
      std::move(*platform::FileUserDefaults::open(directory_.path(), "ai.corvane.talvo"));
  ConversationProductTelemetryContext context_;
  testing::ScopedRecordingClient client_;
};

TEST_F(ConversationProductTelemetryTest, ReportsOutsideThePagesVocabulariesAreRejectedAndLogNothing) {
  const std::vector<std::pair<const char*, std::string>> rejected{
      {"another document", R"({"generation": "00000000-0000-4000-8000-000000000000", "event": "interaction", "value": "model_selected"})"},
      {"no value", R"({"event": "interaction"})"},
      {"an interaction of the application only", R"({"event": "interaction", "value": "thread_archive_clicked"})"},
      {"a stage the interaction does not take", R"({"event": "interaction", "value": "model_service_selected", "stage": "other"})"},
      {"an operation of the application only", R"({"event": "operation_result", "value": "account_sign_in", "attributes": {"outcome": "failed"}})"},
      {"an operation without outcome", R"({"event": "operation_result", "value": "plugin_install"})"},
      {"a continuation with a detail", R"({"event": "task_continuation", "value": "after_failed", "detail": "under_5s"})"},
      {"a lifecycle with an unknown bucket", R"({"event": "task_lifecycle", "value": "completed", "detail": "2m"})"},
      {"an agent failure at runtime start", R"({"event": "agent_failure", "value": "boom", "stage": "runtime_start"})"},
      {"an agent failure without stage", R"({"event": "agent_failure", "value": "boom"})"},
      {"an unknown event", R"({"event": "page_view", "value": "x"})"},
  };
  for (const auto& [name, body] : rejected) {
    EXPECT_EQ(report(body), Result::rejected) << name;
    EXPECT_TRUE(nothingLogged()) << name;
  }
  EXPECT_EQ(report(R"({"event": "execution_evidence", "value": "task_started"})"), Result::ignored);
  EXPECT_TRUE(nothingLogged());
}

TEST_F(ConversationProductTelemetryTest, InteractionsCarryTheItemsThreadAndTheirStageAsAnAttribute) {
  ASSERT_EQ(report(R"({"event": "interaction", "value": "model_service_selected", "stage": "vodidud",
                       "attributes": {"thread_id": "page-thread"}})"),
            Result::logged);
  auto event = loggedEvent();
  EXPECT_EQ(event.name, "model_service_selected");
  EXPECT_EQ(*event.parameters.at("model_service").ifString(), "vodidud");
  EXPECT_EQ(*event.parameters.at("thread_id").ifString(), "thread-1");
  EXPECT_EQ(*event.parameters.at("surface").ifString(), "conversation");

  ASSERT_EQ(report(R"({"event": "interaction", "value": "model_service_selected"})"), Result::logged);
  EXPECT_FALSE(loggedEvent().parameters.contains("model_service"));

  // A turn's recorded attribution replaces the submission source's application.
  ASSERT_EQ(report(R"({"event": "interaction", "value": "model_selected", "contextTurnID": "turn-9"})"), Result::logged);
  event = loggedEvent();
  EXPECT_FALSE(event.parameters.contains("app_name"));
  ASSERT_EQ(report(R"({"event": "interaction", "value": "model_selected", "contextTurnID": "turn-7"})"), Result::logged);
  EXPECT_EQ(*loggedEvent().parameters.at("model_service").ifString(), "vodidud");
}

TEST_F(ConversationProductTelemetryTest, OperationResultsNameTheirOutcomeAndClassifyTheirFailure) {
  ASSERT_EQ(report(R"({"event": "operation_result", "value": "attachment_import",
                       "attributes": {"outcome": "unknown", "failure_category": "timeout"}})"),
            Result::logged);
  const auto event = loggedEvent();
  EXPECT_EQ(event.name, "attachment_import_outcome_unknown");
  EXPECT_EQ(*event.parameters.at("failure_code").ifString(), "timeout");
  EXPECT_EQ(*event.parameters.at("failure_category").ifString(), "timeout");
  EXPECT_EQ(*event.parameters.at("surface").ifString(), "conversation");

  ASSERT_EQ(report(R"({"event": "permission_interaction", "value": "decline", "attributes": {"outcome": "x"}})"),
            Result::logged);
  EXPECT_EQ(loggedEvent(), (testing::LoggedEvent{"permission_skipped",
                                                 {{"permission_type", "screen_capture"},
                                                  {"surface", "conversation"},
                                                  {"entry_point", "permission_prompt"}}}));
}

}  // namespace
}  // namespace wayfern
