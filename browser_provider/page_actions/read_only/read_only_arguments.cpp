#include "browser_provider/page_actions/read_only/read_only_arguments.hpp"

#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::unexpected<Failure> refused(std::string message) {
  return std::unexpected(Failure::workerProtocolViolation(std::move(message)));
}

// 1 to 3,000 as a signed or unsigned integer; a floating number is never an integer.
std::optional<std::int64_t> waitTimeout(const foundation::Json& value) {
  std::optional<std::int64_t> milliseconds;
  if (const auto* signedValue = value.ifInteger()) milliseconds = *signedValue;
  if (const auto* unsignedValue = value.ifUnsignedInteger()) {
    if (*unsignedValue <= 3'000) milliseconds = static_cast<std::int64_t>(*unsignedValue);
  }
  if (!milliseconds || *milliseconds < 1 || *milliseconds > 3'000) return std::nullopt;
  return milliseconds;
}

}  // namespace

std::expected<BrowserPageTarget, Failure> decodeTargetOnlyArguments(const foundation::Json& arguments,
                                                                   std::string_view operation) {
  const auto* object = arguments.ifObject();
  const auto* target = object != nullptr && object->size() == 1 ? findMember(*object, "target") : nullptr;
  if (target == nullptr) return refused(std::string(operation) + " arguments invalid");
  return decodePageTarget(*target, operation);
}

std::expected<BrowserPageWaitForRequest, Failure> decodeWaitForArguments(const foundation::Json& arguments) {
  const auto* object = arguments.ifObject();
  const auto* target = object != nullptr ? findMember(*object, "target") : nullptr;
  const auto* condition = object != nullptr ? findMember(*object, "condition") : nullptr;
  const auto* timeout = object != nullptr ? findMember(*object, "timeoutMs") : nullptr;
  if (target == nullptr || condition == nullptr || object->size() != (timeout != nullptr ? 3u : 2u)) {
    return refused("page.waitFor arguments invalid");
  }
  auto decodedTarget = decodePageTarget(*target, "page.waitFor");
  if (!decodedTarget) return std::unexpected(std::move(decodedTarget.error()));
  auto decodedCondition = decodePageWaitCondition(*condition);
  if (!decodedCondition) return std::unexpected(std::move(decodedCondition.error()));
  BrowserPageWaitForRequest request{std::move(*decodedTarget), std::move(*decodedCondition)};
  if (timeout != nullptr) {
    const auto milliseconds = waitTimeout(*timeout);
    if (!milliseconds) return refused("page.waitFor timeoutMs must be an integer from 1 to 3000");
    request.timeoutMilliseconds = *milliseconds;
  }
  return request;
}

}  // namespace browser_provider
