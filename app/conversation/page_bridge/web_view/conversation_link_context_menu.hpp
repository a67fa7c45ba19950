#pragma once
// The native menu of a link in a conversation page, popped up over the web view at the pointer: open
// the link in the browser, copy it, download the file it links to. At most one is open per view.
#include <functional>
#include <string>

#include "foundation/text/uuid.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace wayfern {

enum class ConversationLinkContextMenuAction { openInDefaultBrowser, copyLink, downloadLinkedFile };

struct ConversationLinkContextMenuTitles {
  std::string openInDefaultBrowser;  // "conversation.link.openInDefaultBrowser"
  std::string copyLink;              // "conversation.link.copy"
  std::string downloadLinkedFile;    // "conversation.link.download"
};

struct ConversationLinkContextMenuPresentation {
  foundation::Uuid generationUUID;
  std::string url;  // the checked link
  double clientX = 0;
  double clientY = 0;
  ConversationLinkContextMenuTitles titles;
};

using ConversationLinkContextMenuActionHandler =
    std::function<void(ConversationLinkContextMenuAction, const ConversationLinkContextMenuPresentation&)>;

// Shows the menu; false when one is already open on the view, the view is in no window or the point lies
// outside the view.
bool presentConversationLinkContextMenu(WebKitWebView* view, const ConversationLinkContextMenuPresentation& presentation,
                                        ConversationLinkContextMenuActionHandler chosen);
bool isConversationLinkContextMenuPresented(WebKitWebView* view);
// Closes and removes an open menu; its choice can no longer arrive.
void dismissConversationLinkContextMenu(WebKitWebView* view);

}  // namespace wayfern
