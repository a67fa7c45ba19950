#include "browser_provider/visible_text/visible_text_expression.hpp"

#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/visible_text/page_scripts/visible_text_page_script.hpp"

namespace browser_provider {

namespace {

// Room for the prelude, so the expression is assembled without growing.
constexpr std::size_t kPreludeReserve = 9'482;

std::string wordOf(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string jsonText(const foundation::Json& value) { return encodedData(value).value_or("null"); }

std::string visibleTextExpression(std::int64_t maximumCharacters, std::int64_t maximumElements, bool reviewerOnly,
                                  const std::optional<foundation::JsonObject>& requestedClip) {
  const auto body = visibleTextPageScriptBody();
  std::string expression;
  expression.reserve(kPreludeReserve + body.size());
  expression += "(() => {\n'use strict';\n";
  expression += "  const maximumCharacters = " + std::to_string(maximumCharacters) + ";\n";
  expression += "  const maximumElements = " + std::to_string(maximumElements) + ";\n";
  expression += "  const maximumNodeCharacters = " + std::to_string(kVisibleTextMaximumNodeCharacters) + ";\n";
  expression += "  const includeFrameElements = " + wordOf(!reviewerOnly) + ";\n";
  expression += "  const requestedClip = " + (requestedClip ? jsonText(*requestedClip) : std::string("null")) + ";\n";
  expression += "  const frameElements = [];\n";
  expression += "  const reviewerOnly = " + wordOf(reviewerOnly) + ";\n";
  expression += body;
  return expression;
}

}  // namespace browser_provider
