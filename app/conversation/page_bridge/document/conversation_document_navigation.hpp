#pragma once
// Which navigation a conversation web view lets through: only the first load of its one document.
#include <string_view>

namespace wayfern {

struct ConversationNavigationRequest {
  bool documentCommitted = false;        // the view finished loading its document
  bool initialNavigationAllowed = false;  // the document's load was already let through once
  bool isOtherNavigation = false;         // not a link, form, back/forward or reload
  std::string_view url;
};

// Exactly the document address, without query or fragment, before the document finished loading and
// only once per document. The engine does not say which frame navigates, so letting the address
// through once is what keeps a frame from loading it a second time (every sub-frame is refused).
bool isInitialConversationDocumentNavigation(const ConversationNavigationRequest& request);

}  // namespace wayfern
