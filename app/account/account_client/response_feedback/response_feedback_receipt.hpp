#pragma once
// What the application remembers of one rated item or bug report: where its submission stands, the
// rating's direction and, once submitted, the service's identifier of the record. Stored as JSON
// {"status", "direction", "feedbackId"} in the user defaults.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// "positive" or "negative", on the wire and in receipts.
FOUNDATION_NAMED_ENUM(ResponseFeedbackDirection, positive, negative);
inline std::string_view rawValue(ResponseFeedbackDirection direction) { return foundation::caseName(direction); }

// The reasons a rating of that direction may give, in order.
const std::vector<std::string_view>& responseFeedbackReasons(ResponseFeedbackDirection direction);

struct ResponseFeedbackReceipt {
  // "ready", "pending" (stored only), "busy", "unknown", "submitted" or "failed".
  std::string status;
  ResponseFeedbackDirection direction = ResponseFeedbackDirection::positive;
  std::optional<std::string> feedbackId;
  friend bool operator==(const ResponseFeedbackReceipt&, const ResponseFeedbackReceipt&) = default;
};

foundation::Json toJSON(const ResponseFeedbackReceipt& receipt);
foundation::Decoded<ResponseFeedbackReceipt> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<ResponseFeedbackReceipt>);

}  // namespace wayfern
