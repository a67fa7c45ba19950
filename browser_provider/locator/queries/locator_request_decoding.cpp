#include "browser_provider/locator/queries/locator_request_decoding.hpp"

#include <array>
#include <limits>

#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Operation = BrowserLocatorOperation;
using foundation::Json;

constexpr std::array kAllowedKeys{"target", "operation", "locator", "name", "script", "arg", "timeoutMs",
                                  "relativeLocator", "state"};

std::unexpected<Failure> refused(std::string message) {
  return std::unexpected(Failure::workerProtocolViolation(std::move(message)));
}

bool hasOnlyAllowedKeys(const foundation::JsonObject& members) {
  for (const auto& [key, value] : members) {
    if (std::ranges::find(kAllowedKeys, key) == kAllowedKeys.end()) return false;
  }
  return members.contains("target") && members.contains("operation");
}

std::expected<BrowserLocatorPlan, Failure> validatedPlan(const Json& value) {
  int nodeCount = 0;
  if (auto valid = BrowserLocatorPlan::validatePlanNode(value, 0, nodeCount); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  return BrowserLocatorPlan{value};
}

bool evaluatesScript(Operation operation) {
  return operation == Operation::evaluate || operation == Operation::evaluateAll ||
         operation == Operation::pageEvaluate;
}

std::optional<std::int64_t> timeoutOf(const Json* value) {
  if (value == nullptr) return kLocatorQueryDefaultTimeoutMilliseconds;
  if (value->ifInteger() == nullptr && value->ifUnsignedInteger() == nullptr) return std::nullopt;
  const auto integer = integerValue(*value);
  if (!integer || *integer < 1 || *integer > kLocatorQueryMaximumTimeoutMilliseconds) return std::nullopt;
  return integer;
}

}  // namespace

std::expected<BrowserLocatorExecutionRequest, Failure> decodeLocatorExecutionRequest(
    const BrowserProgramJSONValue& arguments) {
  const auto* members = arguments.ifObject();
  if (members == nullptr || !hasOnlyAllowedKeys(*members)) return refused("browser.locator.execute arguments invalid");
  const auto* operationName = arguments.findString("operation");
  const auto operation = operationName != nullptr ? foundation::caseFromName<Operation>(*operationName) : std::nullopt;
  if (!operation || *operation == Operation::resolve) return refused("browser.locator.execute arguments invalid");

  BrowserLocatorExecutionRequest request;
  request.operation = *operation;
  const auto* locator = arguments.find("locator");
  if (*operation == Operation::pageEvaluate) {
    if (locator != nullptr) return refused("page evaluate must not include locator");
  } else {
    if (locator == nullptr) return refused("locator operation requires locator");
    auto plan = validatedPlan(*locator);
    if (!plan) return std::unexpected(std::move(plan.error()));
    request.plan = std::move(*plan);
  }

  const auto* script = arguments.findString("script");
  if (const auto* relative = arguments.find("relativeLocator")) {
    if (*operation != Operation::readAll) return refused("relative locator requires readAll");
    auto plan = validatedPlan(*relative);
    if (!plan) return std::unexpected(std::move(plan.error()));
    request.relativePlan = std::move(*plan);
  }

  if (evaluatesScript(*operation)) {
    if (script == nullptr || script->empty() || script->size() > kLocatorQueryScriptMaximumBytes) {
      return refused("browser evaluate script invalid");
    }
    request.script = *script;
  } else if (arguments.find("script") != nullptr) {
    return refused("browser evaluate script invalid");
  }

  const auto* state = arguments.find("state");
  if (*operation == Operation::waitFor) {
    const auto* name = state != nullptr ? state->ifString() : nullptr;
    request.state = name != nullptr ? foundation::caseFromName<BrowserLocatorWaitState>(*name) : std::nullopt;
    if (!request.state) return refused("locator wait state invalid");
  } else if (state != nullptr) {
    return refused("locator state requires waitFor");
  }

  const auto* name = arguments.findString("name");
  if (*operation == Operation::getAttribute) {
    if (name == nullptr || name->empty() || name->size() > kLocatorQueryAttributeNameMaximumBytes) {
      return refused("locator attribute name invalid");
    }
    request.name = *name;
  } else if (arguments.find("name") != nullptr) {
    return refused("locator attribute name invalid");
  }

  const auto timeout = timeoutOf(arguments.find("timeoutMs"));
  if (!timeout) return refused("locator timeoutMs invalid");
  request.timeoutMilliseconds = *timeout;

  auto target = decodePageTarget(*arguments.find("target"), "locator.execute");
  if (!target) return std::unexpected(std::move(target.error()));
  request.target = std::move(*target);
  if (const auto* argument = arguments.find("arg")) request.argument = *argument;
  return request;
}

}  // namespace browser_provider
