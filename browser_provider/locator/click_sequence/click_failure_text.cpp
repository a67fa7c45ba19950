#include "browser_provider/locator/click_sequence/click_failure_text.hpp"

namespace browser_provider {

std::string clickFailureText(const BrowserProgramFailure& failure) {
  auto text = failure.code();
  const auto evidence = failure.evidenceJSON();
  const auto* reason = evidence.findString("reason");
  if (reason != nullptr && *reason != text) text += " (" + *reason + ")";
  return text;
}

}  // namespace browser_provider
