#include "app/conversation/window/surface/conversation_context_menu_titles.hpp"

#include <gtest/gtest.h>

#include <map>

namespace wayfern {
namespace {

TEST(ConversationContextMenuTitles, TheApplicationsTableGivesEveryTitle) {
  EXPECT_EQ(localizedFileMenuTitles(WayfernLanguage::english),
            (ConversationFileMenuTitles{"Open", "Open With", "Default", "Show in Files", "Copy Path"}));
  const auto link = localizedLinkContextMenuTitles(WayfernLanguage::english);
  EXPECT_EQ(link.openInDefaultBrowser, "Open in Default Browser");
  EXPECT_EQ(link.copyLink, "Copy Link");
  EXPECT_EQ(link.downloadLinkedFile, "Download Linked File");
}

TEST(ConversationContextMenuTitles, AMissingFileTitleIsEnglishAndAMissingLinkTitleIsItsKey) {
  // A table with one text of each menu, in the language asked for only.
  const std::map<std::string, std::string> german{{"conversation.file.open", "Öffnen"},
                                                   {"conversation.link.copy", "Link kopieren"}};
  const ConversationStringTable table = [&](std::string_view key, WayfernLanguage language) -> std::optional<std::string> {
    if (language != WayfernLanguage::german) return std::nullopt;
    const auto found = german.find(std::string(key));
    return found == german.end() ? std::nullopt : std::optional(found->second);
  };
  EXPECT_EQ(localizedFileMenuTitles(WayfernLanguage::german, table),
            (ConversationFileMenuTitles{"Öffnen", "Open With", "Default", "Show in Files", "Copy Path"}));
  const auto link = localizedLinkContextMenuTitles(WayfernLanguage::german, table);
  EXPECT_EQ(link.openInDefaultBrowser, "conversation.link.openInDefaultBrowser");
  EXPECT_EQ(link.copyLink, "Link kopieren");
  EXPECT_EQ(link.downloadLinkedFile, "conversation.link.download");
  EXPECT_EQ(localizedFileMenuTitles(WayfernLanguage::french, table).open, "Open");
}

}  // namespace
}  // namespace wayfern
