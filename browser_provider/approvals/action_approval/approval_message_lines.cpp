#include "browser_provider/approvals/action_approval/approval_message_lines.hpp"

#include "browser_provider/approvals/action_approval/approval_text.hpp"

namespace browser_provider {

std::string approvalCurrentURLLine(std::string_view url) { return "Current URL: " + approvalMessageLine(url) + "\n"; }

std::string approvalElementLines(std::string_view role, std::string_view name) {
  return "Element role (untrusted page content): " + approvalMessageLine(role) + "\n" +
         "Element name (untrusted page content): " + approvalMessageLine(name);
}

foundation::Json approvalPresentationValue(std::string_view text) { return approvalPresentationText(text).text; }

}  // namespace browser_provider
