#include "app/account/tool_records/watch_wait_arguments.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "app/model_service_values/tool_argument_members.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using WatchFailure = WatchWaitArgumentFailure;
using WatchFailureCase = WatchFailure::Case;

constexpr std::size_t kMaximumInstructionScalars = 16'000;
constexpr std::int64_t kMaximumSleepSeconds = 86'400;

bool isVisibleScalar(char32_t scalar) {
  switch (u_charType(static_cast<UChar32>(scalar))) {
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
      return false;
    default:
      return true;
  }
}

}  // namespace

bool containsVisibleCharacter(std::string_view text) {
  const auto scalars = foundation::text::scalars(text);
  return std::any_of(scalars.begin(), scalars.end(), isVisibleScalar);
}

std::expected<WatchWaitArguments, WatchFailure> decodeWatchWaitArguments(const VadedJSONValue& arguments) {
  const VadedJSONObject* object = arguments.ifObject();
  if (!object) return std::unexpected(WatchFailure::plain(WatchFailureCase::expectedObject));
  if (auto unknown = unsupportedMemberNames(*object, {"instruction", "sleepSeconds"}); !unknown.empty()) {
    return std::unexpected(WatchFailure::unknownFields(std::move(unknown)));
  }
  const std::string* instruction = foundation::findString(*object, "instruction");
  if (!instruction) return std::unexpected(WatchFailure::plain(WatchFailureCase::invalidInstructionType));
  if (!containsVisibleCharacter(*instruction) ||
      foundation::text::scalarCount(*instruction) > kMaximumInstructionScalars) {
    return std::unexpected(WatchFailure::plain(WatchFailureCase::invalidInstruction));
  }
  const VadedJSONValue* sleep = foundation::findMember(*object, "sleepSeconds");
  const std::int64_t* seconds = sleep ? sleep->ifInteger() : nullptr;
  if (!seconds) {
    // An integer beyond the signed range is still an integer, only out of range.
    if (sleep && sleep->ifUnsignedInteger()) return std::unexpected(WatchFailure::plain(WatchFailureCase::invalidSleepSeconds));
    return std::unexpected(WatchFailure::plain(WatchFailureCase::invalidSleepSecondsType));
  }
  if (*seconds < 1 || *seconds > kMaximumSleepSeconds) return std::unexpected(WatchFailure::plain(WatchFailureCase::invalidSleepSeconds));
  return WatchWaitArguments{*instruction, *seconds};
}

VadedJSONValue renderWatchWaitArgumentFailure(const WatchFailure& failure) {
  VadedJSONObject object{{"error", foundation::caseName(failure.kind())}};
  if (failure.kind() == WatchFailureCase::unknownFields) object["fields"] = jsonStringArray(failure.fields());
  return VadedJSONValue(std::move(object));
}

}  // namespace wayfern
