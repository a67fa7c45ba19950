#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "browser_provider/locator/page_script/browser_locator_execution_request.hpp"
#include "browser_provider/locator/page_scripts/role_library/locator_role_library_text.hpp"
#include "browser_provider/locator/page_scripts/template/locator_page_script_template.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kPlaceholders[] = {"__ROLE_REQUIRED__", "__ROLE_LIBRARY__", "__PLAN__",
                                              "__RELATIVE_PLAN__", "__STATE__",        "__ARGUMENT__",
                                              "__NAME__",          "__SCRIPT__",       "__OPERATION__"};

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

BrowserLocatorExecutionRequest countRequest() {
  BrowserLocatorExecutionRequest request;
  request.operation = BrowserLocatorOperation::count;
  request.plan = BrowserLocatorPlan{foundation::JsonObject{{"kind", "css"}, {"selector", "a"}}};
  return request;
}

TEST(BrowserLocatorExecutionRequest, TheTemplateHoldsEachPlaceholderOnce) {
  for (std::string_view placeholder : kPlaceholders) {
    EXPECT_EQ(occurrences(locatorPageScriptTemplate(), placeholder), 1u) << placeholder;
  }
}

TEST(BrowserLocatorExecutionRequest, CarriesTheRoleLibraryForEveryOperationButPageEvaluate) {
  BrowserLocatorExecutionRequest request = countRequest();
  auto withLibrary = request.pageExpression();
  ASSERT_TRUE(withLibrary);
  EXPECT_EQ(occurrences(*withLibrary, locatorRoleLibraryText()), 1u);
  EXPECT_NE(withLibrary->find("const roleServices = true ?"), std::string::npos);

  request.operation = BrowserLocatorOperation::pageEvaluate;
  request.plan.reset();
  request.script = "() => 1";
  auto withoutLibrary = request.pageExpression();
  ASSERT_TRUE(withoutLibrary);
  EXPECT_EQ(withoutLibrary->find(locatorRoleLibraryText()), std::string::npos);
  EXPECT_NE(withoutLibrary->find("const roleServices = false ?"), std::string::npos);
  EXPECT_NE(withoutLibrary->find("const plan = null;"), std::string::npos);
}

TEST(BrowserLocatorExecutionRequest, RefusesValuesJSONCannotWrite) {
  const foundation::Json infinite = std::numeric_limits<double>::infinity();
  BrowserLocatorExecutionRequest inArgument = countRequest();
  inArgument.argument = foundation::JsonObject{{"n", infinite}};
  BrowserLocatorExecutionRequest inRelativePlan = countRequest();
  inRelativePlan.relativePlan = BrowserLocatorPlan{foundation::JsonArray{infinite}};
  for (const auto& request : {inArgument, inRelativePlan}) {
    auto expression = request.pageExpression();
    ASSERT_FALSE(expression);
    EXPECT_EQ(expression.error().code(), "browserProgram.workerProtocolViolation");
    EXPECT_EQ(expression.error().payloadAs<std::string>(), "locator value holds a non-finite number");
  }
}

}  // namespace
}  // namespace browser_provider
