#include "browser_provider/page_state/page_identity/browser_document_identity.hpp"

#include "foundation/json/string_enum.hpp"

namespace browser_provider {

namespace {

constexpr foundation::StringEnumTable<BrowserDocumentIdentityField, 3> kFieldRawValues{{
    {BrowserDocumentIdentityField::frameID, "frameId"},
    {BrowserDocumentIdentityField::loaderID, "loaderId"},
    {BrowserDocumentIdentityField::url, "url"},
}};

}  // namespace

std::string_view rawValue(BrowserDocumentIdentityField field) {
  return foundation::enumToString(kFieldRawValues, field);
}

std::optional<BrowserDocumentIdentityField> documentIdentityField(std::string_view rawValue) {
  return foundation::enumFromString(kFieldRawValues, rawValue);
}

std::string_view rawValue(BrowserDocumentIdentityCheckStage stage) { return foundation::caseName(stage); }

std::optional<BrowserDocumentIdentityCheckStage> documentIdentityCheckStage(std::string_view rawValue) {
  return foundation::caseFromName<BrowserDocumentIdentityCheckStage>(rawValue);
}

std::vector<BrowserDocumentIdentityField> changedDocumentIdentityFields(const BrowserPageMainFrame& before,
                                                                        const BrowserPageMainFrame& after) {
  std::vector<BrowserDocumentIdentityField> changed;
  if (before.frameID != after.frameID) changed.push_back(BrowserDocumentIdentityField::frameID);
  if (before.loaderID != after.loaderID) changed.push_back(BrowserDocumentIdentityField::loaderID);
  if (before.url != after.url) changed.push_back(BrowserDocumentIdentityField::url);
  return changed;
}

}  // namespace browser_provider
