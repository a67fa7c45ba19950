#include "app/account/account_client/response_feedback/response_feedback_receipt.hpp"

namespace wayfern {

const std::vector<std::string_view>& responseFeedbackReasons(ResponseFeedbackDirection direction) {
  static const std::vector<std::string_view> positive{"solved_problem", "followed_instructions", "quality",
                                                      "fast",           "helpful_autonomy",      "other"};
  static const std::vector<std::string_view> negative{"incorrect_incomplete", "ignored_instructions", "off_topic",
                                                      "lost_context",         "slow_broken",          "safety_legal",
                                                      "other"};
  return direction == ResponseFeedbackDirection::positive ? positive : negative;
}

foundation::Json toJSON(const ResponseFeedbackReceipt& receipt) {
  return foundation::JsonObjectWriter()
      .set("status", receipt.status)
      .set("direction", std::string(rawValue(receipt.direction)))
      .setIfPresent("feedbackId", receipt.feedbackId)
      .done();
}

foundation::Decoded<ResponseFeedbackReceipt> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<ResponseFeedbackReceipt>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(status, reader.required<std::string>("status"));
  FOUNDATION_TRY(directionText, reader.required<std::string>("direction"));
  FOUNDATION_TRY(feedbackId, reader.optional<std::string>("feedbackId"));
  const auto direction = foundation::caseFromName<ResponseFeedbackDirection>(directionText);
  if (!direction) return std::unexpected(foundation::insideKey(foundation::dataCorrupted("Unknown direction."), "direction"));
  return ResponseFeedbackReceipt{std::move(status), *direction, std::move(feedbackId)};
}

}  // namespace wayfern
