#include "browser_provider/locator/page_script/browser_locator_execution_request.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "browser_provider/locator/page_scripts/template/locator_page_script_template.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

struct Insertion {
  std::string_view placeholder;
  std::string text;
};

std::expected<std::string, BrowserProgramFailure> encoded(const foundation::Json& value) {
  std::optional<std::string> text = encodedData(value);
  if (!text) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("locator value holds a non-finite number"));
  }
  return foundation::text::replacingInvalidUTF8(*text);
}

std::expected<std::string, BrowserProgramFailure> encodedPlan(const std::optional<BrowserLocatorPlan>& plan) {
  if (!plan) return std::string("null");
  return encoded(plan->value);
}

std::string stringLiteral(const std::optional<std::string>& text) {
  return text ? *encodedData(foundation::Json(*text)) : std::string("null");
}

// Each placeholder where the template has it; text inserted is never looked at again.
std::string substituted(std::string_view script, const std::span<const Insertion> insertions) {
  std::string result;
  result.reserve(script.size() + 4096);
  std::size_t position = 0;
  while (position < script.size()) {
    const std::size_t next = script.find("__", position);
    if (next == std::string_view::npos) break;
    result.append(script.substr(position, next - position));
    const Insertion* found = nullptr;
    for (const Insertion& insertion : insertions) {
      if (script.substr(next).starts_with(insertion.placeholder)) found = &insertion;
    }
    if (found == nullptr) {
      result.push_back('_');
      position = next + 1;
      continue;
    }
    result.append(found->text);
    position = next + found->placeholder.size();
  }
  result.append(script.substr(std::min(position, script.size())));
  return result;
}

}  // namespace

std::expected<std::string, BrowserProgramFailure> locatorPageExpression(const BrowserLocatorExecutionRequest& request,
                                                                        std::string_view roleLibrary) {
  auto plan = encodedPlan(request.plan);
  if (!plan) return std::unexpected(plan.error());
  auto argument = encoded(request.argument);
  if (!argument) return std::unexpected(argument.error());
  std::string name = stringLiteral(request.name);
  std::string script = stringLiteral(request.script);
  std::string operation = stringLiteral(std::string(foundation::caseName(request.operation)));
  auto relativePlan = encodedPlan(request.relativePlan);
  if (!relativePlan) return std::unexpected(relativePlan.error());
  const std::optional<std::string> state =
      request.state ? std::optional<std::string>(foundation::caseName(*request.state)) : std::nullopt;
  // Scripts run in the page need none of the role services.
  const bool rolesRequired = request.operation != BrowserLocatorOperation::pageEvaluate;
  const std::array<Insertion, 9> insertions{{
      {"__ROLE_REQUIRED__", rolesRequired ? "true" : "false"},
      {"__ROLE_LIBRARY__", rolesRequired ? std::string(roleLibrary) : std::string()},
      {"__PLAN__", std::move(*plan)},
      {"__RELATIVE_PLAN__", std::move(*relativePlan)},
      {"__STATE__", stringLiteral(state)},
      {"__ARGUMENT__", std::move(*argument)},
      {"__NAME__", std::move(name)},
      {"__SCRIPT__", std::move(script)},
      {"__OPERATION__", std::move(operation)},
  }};
  return substituted(locatorPageScriptTemplate(), insertions);
}

}  // namespace browser_provider
