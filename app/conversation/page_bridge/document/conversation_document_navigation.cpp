#include "app/conversation/page_bridge/document/conversation_document_navigation.hpp"

#include "app/conversation/page_bridge/archive/conversation_web_bundle_loader.hpp"

namespace wayfern {

bool isInitialConversationDocumentNavigation(const ConversationNavigationRequest& request) {
  if (request.documentCommitted || request.initialNavigationAllowed || !request.isOtherNavigation) return false;
  const auto path = conversationWebBundleRequestPath(request.url);
  return path && *path == "/WayfernConversation.html";
}

}  // namespace wayfern
