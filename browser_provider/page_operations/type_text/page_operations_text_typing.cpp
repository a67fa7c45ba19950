#include "browser_provider/page_operations/type_text/page_operations_text_typing.hpp"

#include "browser_provider/page_operations/type_text/type_text_operation.hpp"

namespace browser_provider {

namespace {

class TypeTextOperation final : public FocusTextTyping {
 public:
  std::expected<BrowserPageTextInputBinding, BrowserProgramFailure> readTextInputBinding(
      PageSessionConnection& connection, const foundation::Clock& clock,
      const BrowserPageTextInputRequest& request) override {
    return browser_provider::readTextInputBinding(connection, clock, request);
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> typeTextIntoFocus(
      PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTextInputRequest& request,
      const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation) override {
    return performTypeText(connection, clock, request, approved, invocation);
  }
};

}  // namespace

std::shared_ptr<FocusTextTyping> pageOperationsTextTyping() { return std::make_shared<TypeTextOperation>(); }

}  // namespace browser_provider
