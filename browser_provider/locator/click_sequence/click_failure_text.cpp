#include "browser_provider/locator/click_sequence/click_failure_text.hpp"

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

std::string clickFailureText(const BrowserProgramFailure& failure) {
  auto text = failure.code();
  const auto details = failure.detailsJSON();
  const auto* members = details.ifObject();
  if (members == nullptr || members->empty()) return text;
  return text + " " + encodedData(details).value_or("{}");
}

}  // namespace browser_provider
