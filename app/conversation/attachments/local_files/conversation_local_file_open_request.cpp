#include "app/conversation/attachments/local_files/conversation_local_file_open_request.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace wayfern {
namespace {

using Failure = MacOSConversationLocalFileAccessFailure;

constexpr std::array<std::string_view, 6> kMembers{"path", "line", "column", "action", "clientX", "clientY"};

ConversationWebItemFailure localFileRefusal(Failure::Case kind) {
  return ConversationWebItemFailure::localFileAccess(Failure{kind, std::nullopt});
}

// A JSON integer from 1 to 2147483647; a fraction, a text or anything out of range is none.
std::optional<std::int32_t> positiveLine(const VadedJSONValue& value) {
  std::optional<std::int64_t> number;
  if (const auto* integer = value.ifInteger()) number = *integer;
  if (const auto* unsignedInteger = value.ifUnsignedInteger()) {
    if (*unsignedInteger <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      number = static_cast<std::int64_t>(*unsignedInteger);
    }
  }
  if (!number || *number < 1 || *number > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(*number);
}

std::optional<double> pointerNumber(const VadedJSONValue* value) {
  if (!value) return std::nullopt;
  if (const auto* number = value->ifNumber()) return *number;
  if (const auto* integer = value->ifInteger()) return static_cast<double>(*integer);
  if (const auto* unsignedInteger = value->ifUnsignedInteger()) return static_cast<double>(*unsignedInteger);
  return std::nullopt;
}

}  // namespace

std::expected<ConversationLocalFileOpenRequest, ConversationWebItemFailure> ConversationLocalFileOpenRequest::decode(
    const VadedJSONValue& params) {
  const auto* members = params.ifObject();
  const auto* path = params.findString("path");
  const bool knownMembers = members && std::ranges::all_of(*members, [](const auto& member) {
    return std::ranges::find(kMembers, member.first) != kMembers.end();
  });
  if (!knownMembers || !path) {
    return std::unexpected(ConversationWebItemFailure::invalidLocalFileOpenRequest());
  }
  ConversationLocalFileOpenRequest request{*path, std::nullopt, std::nullopt, std::nullopt};
  if (const auto* line = params.find("line")) {
    request.line = positiveLine(*line);
    if (!request.line) return std::unexpected(localFileRefusal(Failure::Case::invalidPath));
  }
  if (const auto* column = params.find("column")) {
    request.column = positiveLine(*column);
    if (!request.column || !request.line) return std::unexpected(localFileRefusal(Failure::Case::invalidPath));
  }
  const auto* action = params.find("action");
  if (!action) return request;
  const auto* actionText = action->ifString();
  if (!actionText || (*actionText != "menu" && *actionText != "openWith")) {
    return std::unexpected(localFileRefusal(Failure::Case::invalidMenuRequest));
  }
  const auto clientX = pointerNumber(params.find("clientX"));
  const auto clientY = pointerNumber(params.find("clientY"));
  if (!clientX || !clientY) return std::unexpected(localFileRefusal(Failure::Case::invalidMenuRequest));
  request.menu = Menu{*actionText == "openWith", *clientX, *clientY};
  return request;
}

}  // namespace wayfern
