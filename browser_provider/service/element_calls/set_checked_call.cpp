#include "browser_provider/service/element_calls/set_checked_call.hpp"

#include <algorithm>
#include <array>

#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr std::int64_t kSetCheckedMaximumTimeout = 3'000;

BrowserProgramFailure setCheckedViolation(std::string message) {
  return BrowserProgramFailure::workerProtocolViolation(std::move(message));
}

std::optional<std::int64_t> timeoutWithin(const Json& value) {
  if (const auto* number = value.ifInteger();
      number != nullptr && *number >= 0 && *number <= kSetCheckedMaximumTimeout) {
    return *number;
  }
  if (const auto* number = value.ifUnsignedInteger();
      number != nullptr && *number <= static_cast<std::uint64_t>(kSetCheckedMaximumTimeout)) {
    return static_cast<std::int64_t>(*number);
  }
  return std::nullopt;
}

BrowserElementActions::Deadline sessionDeadline(std::int64_t timeoutMilliseconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds) +
         SetCheckedCall::kSessionAllowance;
}

}  // namespace

std::expected<BrowserPageSetCheckedRequest, BrowserProgramFailure> decodeSetCheckedRequest(
    const Json& arguments, BrowserElementActions& actions) {
  const JsonObject* object = arguments.ifObject();
  static constexpr std::array<std::string_view, 5> kKeys{"target", "locator", "checked", "force", "timeoutMs"};
  const bool keysFit = object != nullptr && object->contains("target") && object->contains("locator") &&
                       std::ranges::all_of(*object, [](const auto& member) {
                         return std::ranges::find(kKeys, member.first) != kKeys.end();
                       });
  const Json* checked = keysFit ? foundation::findMember(*object, "checked") : nullptr;
  if (checked == nullptr || checked->ifBool() == nullptr) {
    return std::unexpected(setCheckedViolation("browser.locator.setChecked arguments invalid"));
  }
  const Json& locator = *foundation::findMember(*object, "locator");
  if (auto plan = actions.validateLocatorPlan(locator); !plan) return std::unexpected(std::move(plan.error()));
  BrowserPageSetCheckedRequest request{{}, locator, *checked->ifBool(), false, kSetCheckedMaximumTimeout};
  if (const Json* force = foundation::findMember(*object, "force")) {
    if (force->ifBool() == nullptr) {
      return std::unexpected(setCheckedViolation("browser.locator.setChecked force invalid"));
    }
    request.force = *force->ifBool();
  }
  if (const Json* timeout = foundation::findMember(*object, "timeoutMs")) {
    const auto milliseconds = timeoutWithin(*timeout);
    if (!milliseconds) return std::unexpected(setCheckedViolation("browser.locator.setChecked timeoutMs invalid"));
    request.timeoutMilliseconds = *milliseconds;
  }
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), "locator.setChecked");
  if (!target) return std::unexpected(std::move(target.error()));
  request.target = std::move(*target);
  return request;
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
SetCheckedCall::prepareApproval(std::string_view, const BrowserProgramJSONValue& arguments,
                                std::string_view programSubcallID, BrowserProgramInvocationContext&,
                                BrowserConnectionAcquiring& connections) {
  auto request = decodeSetCheckedRequest(arguments, actions());
  if (!request) return std::unexpected(std::move(request.error()));
  auto connection =
      connections.acquireCachedConnection({request->target.browserInstanceID, request->target.connectionID});
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto binding =
      actions().observeCheckedControl(*connection, *request, sessionDeadline(request->timeoutMilliseconds));
  if (!binding) return std::unexpected(std::move(binding.error()));
  auto approval = BrowserProgramActionApprovalRequest::makeSetChecked(*binding, arguments, programSubcallID);
  if (!approval) return std::unexpected(std::move(approval.error()));
  return std::move(*approval);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> SetCheckedCall::execute(const BrowserOwnedCall& call) {
  auto request = decodeSetCheckedRequest(call.arguments, actions());
  if (!request) return std::unexpected(std::move(request.error()));
  const BrowserPageSetCheckedBinding* binding =
      call.approvedAction != nullptr ? call.approvedAction->setCheckedBinding() : nullptr;
  if (binding == nullptr || call.invocation == nullptr) {
    return std::unexpected(setCheckedViolation("locator.setChecked approval binding missing"));
  }
  auto rebuilt = BrowserProgramActionApprovalRequest::makeSetChecked(*binding, call.arguments,
                                                                      call.approvedAction->programSubcallID);
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  if (!(*rebuilt == *call.approvedAction)) {
    return std::unexpected(setCheckedViolation("locator.setChecked approval binding invalid"));
  }
  auto connection =
      call.connections.acquireCachedConnection({request->target.browserInstanceID, request->target.connectionID});
  if (!connection) return std::unexpected(std::move(connection.error()));
  if (binding->checked != binding->control.checked) {
    return actions().performSetChecked(*connection, *request, *rebuilt, *call.invocation);
  }
  return actions().confirmCheckedControl(*connection, *binding, sessionDeadline(binding->timeoutMilliseconds));
}

}  // namespace browser_provider
