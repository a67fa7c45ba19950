#include "app/conversation/page_bridge/document/conversation_document_navigation.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(ConversationDocumentNavigation, OnlyTheFirstLoadOfTheDocumentPasses) {
  const ConversationNavigationRequest initial{false, false, true, "wayfern-conversation://bundle/WayfernConversation.html"};
  EXPECT_TRUE(isInitialConversationDocumentNavigation(initial));

  const auto with = [&](auto change) {
    ConversationNavigationRequest request = initial;
    change(request);
    return isInitialConversationDocumentNavigation(request);
  };
  EXPECT_FALSE(with([](auto& r) { r.documentCommitted = true; }));
  // A second load of the same address (a sub-frame, a reload) before the document finished.
  EXPECT_FALSE(with([](auto& r) { r.initialNavigationAllowed = true; }));
  EXPECT_FALSE(with([](auto& r) { r.isOtherNavigation = false; }));
  for (const std::string_view url :
       {"wayfern-conversation://bundle/WayfernConversation.html?x", "wayfern-conversation://bundle/WayfernConversation.html#a",
        "wayfern-conversation://other/WayfernConversation.html", "wayfern-conversation://bundle/WayfernConversation.css",
        "https://bundle/WayfernConversation.html", "about:srcdoc", "about:blank", ""}) {
    EXPECT_FALSE(with([&](auto& r) { r.url = url; })) << url;
  }
}

}  // namespace
}  // namespace wayfern
