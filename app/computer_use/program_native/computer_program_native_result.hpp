#pragma once
// ComputerProgramNativeResult: the answer of every native call a desktop program makes, with its failure
// form, the fixed refusal for calls aimed at this application, and the one text rendering that programs and
// the model read: an outline of numbered elements for accessibility states, compact sorted JSON otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/tool_values/computer_tool_content_item.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct ComputerProgramNativeResult {
  foundation::Json value;
  bool success = false;
  std::vector<ComputerToolContentItem> content;
  bool isAction = false;
  std::optional<std::uint32_t> fullAXWindowID;
  bool requiresAttention = false;
  foundation::Json windowBinding;
  foundation::Json applicationInstructions;
  std::optional<foundation::Json> actionWindowFeedback;
  std::optional<foundation::Json> postObservationWindowFeedback;
  // Image bytes handed back to the program.
  std::optional<std::string> imageData;

  // {"error": code, "decisionRequired": true}, success false, everything else empty.
  static ComputerProgramNativeResult failure(std::string_view code);
  // A result whose value is `value` and whose other fields are as in a failure.
  static ComputerProgramNativeResult failureWithValue(foundation::Json value);
  static ComputerProgramNativeResult selfApplicationUnsupported();

  // Whether the call may have changed its target: false for reads, and for failed actions whose evidence
  // proves no event left.
  static bool mayHaveSubmittedInput(const ComputerProgramNativeResult& result);

  // Never fails: a value that cannot be encoded renders as "resultEncodingFailed".
  static std::string renderText(const foundation::Json& value);
  // One element and its descendants into `lines`; `counter` labels elements that carry an id but no number.
  static void renderTreeText(const foundation::Json& element, std::int64_t depth, std::int64_t& counter,
                             std::vector<std::string>& lines);

  // The change summary between two complete observations of `windowID`, with the elements' lines as
  // `renderTreeText` writes them; nothing when no summary can be made.
  static std::optional<std::string> accessibilityChangeSummary(const foundation::Json& previous, const foundation::Json& current,
                                                               std::uint32_t windowID);

  friend bool operator==(const ComputerProgramNativeResult&, const ComputerProgramNativeResult&) = default;
};

inline constexpr std::string_view kComputerProgramOwnBundleIdentifier = "ai.corvane.talvo";

}  // namespace wayfern
