#include "app/conversation/desktop_services/links/macos_conversation_link_clipboard_writer.hpp"

#include <gtk/gtk.h>

namespace wayfern {

MacOSConversationLinkClipboardWriter::MacOSConversationLinkClipboardWriter()
    : MacOSConversationLinkClipboardWriter(gdk_display_get_clipboard(gdk_display_get_default())) {}

MacOSConversationLinkClipboardWriter::MacOSConversationLinkClipboardWriter(GdkClipboard* pasteboard)
    : pasteboard_(GDK_CLIPBOARD(g_object_ref(pasteboard))) {}

MacOSConversationLinkClipboardWriter::~MacOSConversationLinkClipboardWriter() { g_object_unref(pasteboard_); }

std::expected<std::string, ConversationLinkClipboardWriteFailure> MacOSConversationLinkClipboardWriter::write(
    const ConversationExternalURLRequest& request) {
  using Failure = ConversationLinkClipboardWriteFailure;
  auto link = validateConversationExternalURL(request);
  if (!link) return std::unexpected(Failure{Failure::Case::externalURL, link.error()});
  GValue text = G_VALUE_INIT;
  g_value_init(&text, G_TYPE_STRING);
  g_value_set_string(&text, link->c_str());
  GdkContentProvider* content = gdk_content_provider_new_for_value(&text);
  g_value_unset(&text);
  // Taking the clipboard replaces what it held; a clear before it would claim the selection twice in one
  // server moment.
  const gboolean taken = gdk_clipboard_set_content(pasteboard_, content);
  g_object_unref(content);
  if (!taken) return std::unexpected(Failure{Failure::Case::writeRejected, std::nullopt});
  return std::move(*link);
}

}  // namespace wayfern
