#include "app/conversation/window/conversation_window_text.hpp"

#include <map>

namespace wayfern {

namespace {

using ConversationWindowCatalog = std::map<std::string_view, std::string_view, std::less<>>;

const ConversationWindowCatalog& englishConversationWindowTexts() {
  static const ConversationWindowCatalog texts{
      {"Conversation", "Conversation"},
      {"common.cancel", "Cancel"},
      {"common.ok", "OK"},
      {"common.retry", "Retry"},
      {"feedback.reportTitle", "Report a Problem"},
      {"home.history.title", "History"},
      {"home.history.search", "Search"},
      {"home.history.loading", "Loading conversations…"},
      {"home.history.empty", "No conversations yet"},
      {"home.history.noMatches", "No matching conversations"},
      {"home.history.failed.title", "Conversations could not be loaded"},
      {"home.history.failed.detail", "Check that the agent is running, then try again."},
      {"home.history.loadMore", "Load More"},
      {"home.history.archive", "Archive"},
      {"home.history.archive.confirm.title", "Archive this conversation?"},
      {"home.history.archive.confirm.detail", "It leaves the history. Archived conversations stay in Settings, where they can be restored."},
      {"home.history.operation.failed.title", "The Conversation Could Not Be Archived"},
      {"home.history.operation.failed.detail", "Something went wrong ({})."},
      {"home.history.select.title", "No Conversation Selected"},
      {"home.history.select.detail", "Choose a conversation from the list to open it here."},
      {"home.thread.untitled", "Untitled conversation"},
      {"menu.window.showHome", "Show Home"},
      {"home.warning.runtime", "The agent stopped working. Try starting it again."},
      {"home.warning.runtimeOwnedByAnotherApp", "Another copy of the application is using the agent."},
      {"app.runtimeConnecting", "Connecting to the agent…"},
      {"menuBar.newTask", "New Task"},
      {"menuBar.openWayfern", "Open Corvane Talvo"},
      {"menuBar.recent", "Recent"},
      {"menuBar.recent.empty", "No recent conversations"},
      {"menuBar.recent.loading", "Loading…"},
      {"menuBar.recent.retry", "Try Again"},
      {"home.recent.failed.title", "Recent conversations are unavailable"},
      {"menuBar.plugins", "Plugins"},
      {"menuBar.skills", "Skills"},
      {"menuBar.mcp", "MCP Servers"},
      {"menuBar.settings", "Settings…"},
      {"menuBar.quit", "Quit Corvane Talvo"},
      {"conversation.link.openInDefaultBrowser", "Open in Default Browser"},
      {"conversation.link.copy", "Copy Link"},
      {"conversation.link.download", "Download Linked File"},
  };
  return texts;
}

}  // namespace

std::optional<std::string> conversationWindowTextIfPresent(std::string_view key, WayfernLanguage) {
  const auto& texts = englishConversationWindowTexts();
  if (const auto found = texts.find(key); found != texts.end()) return std::string(found->second);
  return std::nullopt;
}

std::string conversationWindowText(std::string_view key, WayfernLanguage language) {
  return conversationWindowTextIfPresent(key, language).value_or(std::string(key));
}

}  // namespace wayfern
