#include "app/conversation/page_bridge/dispatch/conversation_product_telemetry.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_interaction.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using Result = ConversationProductTelemetryResult;
using Interaction = CorvaneTalvoTelemetryInteraction;

constexpr std::size_t kContextTurnIDByteLimit = 256;

// The interactions the page may report: a part of the application's vocabulary.
const std::set<Interaction>& pageInteractions() {
  static const std::set<Interaction> interactions = [] {
    static constexpr std::array<std::string_view, 82> kNames{
        "account_prompt_dismissed", "account_prompt_requested", "account_prompt_shown",
        "account_sign_in_cancel_clicked", "account_sign_in_clicked", "agent_mode_menu_toggled", "agent_mode_selected",
        "assistant_message_copy_clicked", "assistant_message_copy_succeeded", "attachment_drop_requested",
        "attachment_open_clicked", "attachment_paste_requested", "attachment_picker_clicked",
        "attachment_remove_clicked", "browser_diagnostics_copy_clicked", "browser_setup_dismissed",
        "browser_status_refresh_clicked", "browser_upload_picker_clicked", "changed_files_expansion_toggled",
        "vodidud_connect_cancel_clicked", "vodidud_connect_clicked", "vodidud_guide_dismissed",
        "vodidud_model_picker_clicked", "command_approval_submitted", "composer_app_selected",
        "composer_palette_closed", "composer_palette_opened", "composer_palette_retry_clicked",
        "composer_plugin_details_clicked", "composer_plugin_details_closed", "composer_plugin_install_clicked",
        "composer_send_state", "composer_skill_removed", "composer_skill_selected", "conversation_reconnect_clicked",
        "external_link_clicked", "file_change_approval_submitted", "file_changes_reapply_clicked",
        "file_changes_undo_clicked", "file_open_clicked", "file_open_menu_clicked", "file_review_closed",
        "file_review_opened", "file_review_toggled", "follow_up_mode_toggled", "generated_image_reveal_clicked",
        "generation_stop_clicked", "image_preview_closed", "image_preview_opened", "mcp_elicitation_link_clicked",
        "mcp_elicitation_submitted", "message_queue_refresh_clicked", "message_queue_reordered",
        "message_queue_resume_clicked", "message_send_attempted", "message_send_blocked", "message_send_clicked",
        "message_submission_blocked", "model_menu_toggled", "model_selected", "model_service_selected",
        "pasted_text_open_clicked", "pasted_text_restore_clicked", "permission_profile_selected",
        "queued_message_delete_clicked", "queued_message_edit_clicked", "queued_message_menu_toggled",
        "queued_message_steer_clicked", "reasoning_effort_selected", "response_feedback_closed",
        "response_feedback_negative_selected", "response_feedback_opened", "response_feedback_positive_selected",
        "starter_suggestion_selected", "timeline_latest_clicked", "tool_details_toggled", "tool_output_copy_clicked",
        "tool_output_enlarge_clicked", "tool_permission_submitted", "tool_question_submitted",
        "user_message_copy_clicked", "user_message_expansion_toggled"};
    std::set<Interaction> known;
    for (const auto name : kNames) {
      if (const auto interaction = telemetryInteractionFromRawValue(name)) known.insert(*interaction);
    }
    return known;
  }();
  return interactions;
}

TelemetryParameters telemetryParametersOf(const TelemetryTextParameters& attributes) {
  TelemetryParameters parameters;
  for (const auto& [name, value] : attributes) parameters.emplace(name, value);
  return parameters;
}

TelemetryTextParameters pageAttributes(const VadedJSONValue& body) {
  TelemetryTextParameters attributes;
  const auto* object = body.find("attributes") ? body.find("attributes")->ifObject() : nullptr;
  if (!object) return attributes;
  for (const auto& [name, value] : *object) {
    const auto* text = value.ifString();
    if (!text) return {};  // not an object of strings: absent
    attributes.emplace(name, *text);
  }
  return attributes;
}

Result logInteraction(std::string_view value, const VadedJSONValue& body, TelemetryTextParameters attributes) {
  const auto interaction = telemetryInteractionFromRawValue(value);
  if (!interaction || !pageInteractions().contains(*interaction)) return Result::rejected;
  if (const auto* stage = body.findString("stage")) {
    if (value == "model_service_selected" && (*stage == "corvane" || *stage == "vodidud")) {
      attributes["model_service"] = *stage;
    } else if ((value == "command_approval_submitted" || value == "file_change_approval_submitted" ||
                value == "mcp_elicitation_submitted") &&
               (*stage == "accept" || *stage == "acceptForSession" || *stage == "decline" || *stage == "cancel" ||
                *stage == "other")) {
      attributes["decision"] = *stage;
    } else {
      return Result::rejected;
    }
  }
  logTelemetryInteraction(*interaction, CorvaneTalvoTelemetrySurface::conversation, std::move(attributes));
  return Result::logged;
}

Result logOperationResult(std::string_view value, TelemetryTextParameters attributes) {
  static constexpr std::array<std::string_view, 5> kPageOperations{
      "feature_execution", "plugin_install", "tool_question_submit", "tool_permission_submit", "attachment_import"};
  if (std::find(kPageOperations.begin(), kPageOperations.end(), value) == kPageOperations.end()) return Result::rejected;
  const auto operation = telemetryOperationFromRawValue(value);
  const auto outcomeText = attributes.find("outcome");
  if (!operation || outcomeText == attributes.end()) return Result::rejected;
  const auto outcome =
      telemetryOperationOutcomeFromRawValue(outcomeText->second == "unknown" ? "outcome_unknown" : outcomeText->second);
  if (!outcome) return Result::rejected;
  attributes = validateTelemetryParameters(attributes);
  attributes["surface"] = "conversation";
  if (const auto category = attributes.find("failure_category"); category != attributes.end()) {
    const std::string pageCategory = category->second;
    category->second = std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(pageCategory)));
    attributes.try_emplace("failure_code", pageCategory);
  }
  logTelemetryEvent(std::string(rawValue(*operation)) + "_" + std::string(rawValue(*outcome)),
                    telemetryParametersOf(attributes));
  return Result::logged;
}

Result logTaskLifecycle(std::string_view value, const VadedJSONValue& body, TelemetryTextParameters attributes,
                        platform::UserDefaults& defaults) {
  const auto state = telemetryTaskStateFromRawValue(value);
  if (!state) return Result::rejected;
  std::optional<ModelService> service;
  if (const auto* stage = body.findString("stage")) {
    service = foundation::caseFromName<ModelService>(*stage);
    if (!service) return Result::rejected;
  }
  std::optional<CorvaneTalvoTelemetryDurationBucket> bucket;
  if (const auto* detail = body.findString("detail")) {
    bucket = telemetryDurationBucketFromRawValue(*detail);
    if (!bucket) return Result::rejected;
  }
  logTelemetryTaskLifecycle(defaults, *state, service, bucket, std::move(attributes));
  return Result::logged;
}

}  // namespace

ConversationProductTelemetryResult handleProductTelemetry(const VadedJSONValue& body,
                                                          const ConversationProductTelemetryContext& context) {
  const auto* generationText = body.findString("generation");
  const auto generation = generationText ? foundation::Uuid::parse(*generationText) : std::nullopt;
  const auto* event = body.findString("event");
  const auto* value = body.findString("value");
  if (!generation || !context.generation || context.generation->rawValue != *generation || !event || !value) {
    return Result::rejected;
  }

  auto attributes = validateTelemetryParameters(pageAttributes(body));
  if (context.threadID) attributes["thread_id"] = context.threadID->rawValue();
  if (!attributes.contains("turn_id") && *value != "feature_execution" &&
      (*event == "interaction" || *event == "operation_result" || *event == "agent_failure")) {
    for (const auto& [name, property] : context.submissionSourceProperties) attributes.try_emplace(name, property);
  }
  if (const auto* turnID = body.findString("contextTurnID"); turnID && turnID->size() <= kContextTurnIDByteLimit) {
    attributes.erase("app_bundle_id");
    attributes.erase("app_name");
    for (auto& [name, recorded] : context.turnAttributes(*turnID)) attributes[name] = recorded;
  }

  if (*event == "execution_evidence") {
    if (*value != "task_first_response" && *value != "runtime_error_observed") return Result::ignored;
    logTelemetryEvent(*value, telemetryParametersOf(validateTelemetryParameters(attributes)));
    return Result::logged;
  }
  if (*event == "interaction") return logInteraction(*value, body, std::move(attributes));
  if (*event == "operation_result") return logOperationResult(*value, std::move(attributes));
  if (*event == "permission_interaction") {
    if (*value != "authorize" && *value != "decline") return Result::rejected;
    logTelemetryEvent(*value == "authorize" ? "permission_authorize_clicked" : "permission_skipped",
                      TelemetryParameters{{"permission_type", "screen_capture"},
                                          {"surface", "conversation"},
                                          {"entry_point", "permission_prompt"}});
    return Result::logged;
  }
  if (*event == "agent_failure") {
    const auto* stage = body.findString("stage");
    const auto agentStage = stage ? telemetryAgentFailureStageFromRawValue(*stage) : std::nullopt;
    if (!agentStage || *agentStage == CorvaneTalvoTelemetryAgentFailureStage::runtimeStart) return Result::rejected;
    logTelemetryAgentFailure(*agentStage, *value, std::nullopt, CorvaneTalvoTelemetrySurface::conversation,
                             std::move(attributes));
    return Result::logged;
  }
  if (*event == "task_lifecycle") return logTaskLifecycle(*value, body, std::move(attributes), *context.defaults);
  if (*event == "task_continuation") {
    if ((*value != "after_completed" && *value != "after_failed") || body.find("stage") || body.find("detail")) {
      return Result::rejected;
    }
    logTelemetryTaskFollowUp(*value == "after_failed", std::move(attributes));
    return Result::logged;
  }
  if (*event == "model_service_operation") {
    const auto operation = telemetryModelServiceOperationFromRawValue(*value);
    if (!operation) return Result::rejected;
    const auto* stage = body.findString("stage");
    const auto service = stage && *stage == "corvane" ? ModelService::corvane : ModelService::vodidud;
    logTelemetryModelServiceOperation(*operation, CorvaneTalvoTelemetrySurface::conversation, service,
                                      std::move(attributes));
    return Result::logged;
  }
  if (*event == "capability_outcome") {
    const auto outcome = telemetryToolOutcomeFromRawValue(*value);
    if (!outcome) return Result::rejected;
    logTelemetryToolOutcome(*outcome, std::move(attributes));
    return Result::logged;
  }
  return Result::rejected;
}

}  // namespace wayfern
