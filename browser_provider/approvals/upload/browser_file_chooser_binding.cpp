#include "browser_provider/approvals/upload/browser_file_chooser_binding.hpp"

namespace browser_provider {

foundation::Json BrowserFileChooserBinding::jsonValue() const {
  return foundation::JsonObject{{"fileChooserId", identifier},
                                {"target", target.jsonValue()},
                                {"sourceDocument", sourceDocument.jsonValue()},
                                {"backendDOMNodeId", backendDOMNodeID},
                                {"isMultiple", isMultiple}};
}

}  // namespace browser_provider
