#include "browser_provider/page_events/dialog/browser_dialog_model.hpp"

#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

bool equalTexts(std::string_view a, std::string_view b) { return foundation::text::canonicallyEquivalent(a, b); }

std::string typeText(BrowserJavaScriptDialogType type) { return std::string(foundation::caseName(type)); }

}  // namespace

bool operator==(const BrowserPersistentDialogState& a, const BrowserPersistentDialogState& b) {
  return a.generationID == b.generationID && a.sourceDocument == b.sourceDocument && a.type == b.type &&
         equalTexts(a.message, b.message) && equalTexts(a.defaultPrompt, b.defaultPrompt) && equalTexts(a.url, b.url);
}

bool operator==(const BrowserDialogBinding& a, const BrowserDialogBinding& b) {
  return a.identifier == b.identifier && a.generationID == b.generationID && a.invocationID == b.invocationID &&
         a.target == b.target && a.sourceDocument == b.sourceDocument && a.type == b.type &&
         equalTexts(a.message, b.message) && equalTexts(a.defaultPrompt, b.defaultPrompt) && equalTexts(a.url, b.url);
}

BrowserProgramJSONValue BrowserDialogBinding::programDialogJSONValue() const {
  return foundation::JsonObject{
      {"defaultValue", defaultPrompt}, {"dialogGenerationId", generationID}, {"dialogId", identifier},
      {"message", message},            {"type", typeText(type)},
  };
}

BrowserProgramJSONValue BrowserDialogBinding::jsonValue() const {
  return foundation::JsonObject{
      {"defaultValue", defaultPrompt},
      {"dialogId", identifier},
      {"message", message},
      {"sourceDocument", sourceDocument.jsonValue()},
      {"target", target.jsonValue()},
      {"type", typeText(type)},
      {"url", url},
  };
}

}  // namespace browser_provider
