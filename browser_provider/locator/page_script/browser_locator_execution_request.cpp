#include "browser_provider/locator/page_script/browser_locator_execution_request.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "browser_provider/locator/page_scripts/role_library/locator_role_library_text.hpp"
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

// A text JSON can always write; its invalid UTF-8, if any, replaced as for every other value.
std::string stringLiteral(const std::optional<std::string>& text) {
  return text ? foundation::text::replacingInvalidUTF8(*encodedData(foundation::Json(*text))) : std::string("null");
}

// Each placeholder where the template has it; text inserted is never looked at again.
std::string substituted(std::string_view script, const std::span<const Insertion> insertions) {
  std::string result;
  std::size_t inserted = 0;
  for (const Insertion& insertion : insertions) inserted += insertion.text.size();
  result.reserve(script.size() + inserted);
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

std::expected<std::string, BrowserProgramFailure> BrowserLocatorExecutionRequest::pageExpression() const {
  auto encodedMainPlan = encodedPlan(plan);
  if (!encodedMainPlan) return std::unexpected(encodedMainPlan.error());
  auto encodedArgument = encoded(argument);
  if (!encodedArgument) return std::unexpected(encodedArgument.error());
  std::string encodedName = stringLiteral(name);
  std::string encodedScript = stringLiteral(script);
  std::string encodedOperation = stringLiteral(std::string(foundation::caseName(operation)));
  auto encodedRelativePlan = encodedPlan(relativePlan);
  if (!encodedRelativePlan) return std::unexpected(encodedRelativePlan.error());
  const std::optional<std::string> stateName =
      state ? std::optional<std::string>(foundation::caseName(*state)) : std::nullopt;
  // Scripts run in the page need none of the role services.
  const bool rolesRequired = operation != BrowserLocatorOperation::pageEvaluate;
  const std::array<Insertion, 9> insertions{{
      {"__ROLE_REQUIRED__", rolesRequired ? "true" : "false"},
      {"__ROLE_LIBRARY__", rolesRequired ? std::string(locatorRoleLibraryText()) : std::string()},
      {"__PLAN__", std::move(*encodedMainPlan)},
      {"__RELATIVE_PLAN__", std::move(*encodedRelativePlan)},
      {"__STATE__", stringLiteral(stateName)},
      {"__ARGUMENT__", std::move(*encodedArgument)},
      {"__NAME__", std::move(encodedName)},
      {"__SCRIPT__", std::move(encodedScript)},
      {"__OPERATION__", std::move(encodedOperation)},
  }};
  return substituted(locatorPageScriptTemplate(), insertions);
}

}  // namespace browser_provider
