#include "browser_provider/page_state/page_identity/browser_document_identity.hpp"

namespace browser_provider {

std::vector<BrowserDocumentIdentityField> changedDocumentIdentityFields(const BrowserPageMainFrame& before,
                                                                        const BrowserPageMainFrame& after) {
  std::vector<BrowserDocumentIdentityField> changed;
  if (before.frameID != after.frameID) changed.push_back(BrowserDocumentIdentityField::frameID);
  if (before.loaderID != after.loaderID) changed.push_back(BrowserDocumentIdentityField::loaderID);
  if (before.url != after.url) changed.push_back(BrowserDocumentIdentityField::url);
  return changed;
}

}  // namespace browser_provider
