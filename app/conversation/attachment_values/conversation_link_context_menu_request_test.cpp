#include "app/conversation/attachment_values/conversation_link_context_menu_request.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wayfern {
namespace {

using RequestFailure = ConversationLinkContextMenuRequestFailure;

foundation::Json linkMenuBody() {
  return foundation::JsonObject{{"kind", "linkContextMenu"},
                                {"generation", "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"},
                                {"url", "https://example.test/a"},
                                {"clientX", 10},
                                {"clientY", 20.5}};
}

foundation::Json linkMenuBodyWith(const std::string& key, std::optional<foundation::Json> value) {
  foundation::Json body = linkMenuBody();
  if (value) {
    (*body.ifObject())[key] = std::move(*value);
  } else {
    body.ifObject()->erase(key);
  }
  return body;
}

TEST(ConversationLinkContextMenuRequest, ParsesExactlyTheFiveMembers) {
  const auto request = ConversationLinkContextMenuRequest::parse(linkMenuBody());
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->url, "https://example.test/a");
  EXPECT_EQ(request->clientX, 10);
  EXPECT_EQ(request->clientY, 20.5);
  EXPECT_EQ(request->generationUUID.text(), "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");

  EXPECT_TRUE(ConversationLinkContextMenuRequest::parse(
                  linkMenuBodyWith("generation", "0a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9")).has_value());
  EXPECT_TRUE(ConversationLinkContextMenuRequest::parse(linkMenuBodyWith("clientX", 1000000)).has_value());
  EXPECT_TRUE(ConversationLinkContextMenuRequest::parse(linkMenuBodyWith("url", std::string(8192, 'u'))).has_value());
}

TEST(ConversationLinkContextMenuRequest, RefusesEveryOtherShape) {
  const std::optional<foundation::Json> missing;
  const struct {
    const char* what;
    foundation::Json body;
    RequestFailure failure;
  } cases[] = {
      {"an extra member", linkMenuBodyWith("extra", 1), RequestFailure::invalidShape},
      {"a missing member", linkMenuBodyWith("clientY", missing), RequestFailure::invalidShape},
      {"another kind", linkMenuBodyWith("kind", "documentReady"), RequestFailure::invalidShape},
      {"mixed-case generation", linkMenuBodyWith("generation", "0a1b2c3d-4E5F-4061-8273-94A5B6C7D8E9"),
       RequestFailure::invalidGeneration},
      {"generation not a UUID", linkMenuBodyWith("generation", "x"), RequestFailure::invalidGeneration},
      {"empty url", linkMenuBodyWith("url", ""), RequestFailure::invalidURL},
      {"url of 8,193 bytes", linkMenuBodyWith("url", std::string(8193, 'u')), RequestFailure::invalidURL},
      {"a Boolean position", linkMenuBodyWith("clientX", true), RequestFailure::invalidLocation},
      {"a position beyond the limit", linkMenuBodyWith("clientY", 1000000.5), RequestFailure::invalidLocation},
      {"a negative position", linkMenuBodyWith("clientX", -1), RequestFailure::invalidLocation},
      {"a position as text", linkMenuBodyWith("clientX", "1"), RequestFailure::invalidLocation},
  };
  for (const auto& testCase : cases) {
    const auto request = ConversationLinkContextMenuRequest::parse(testCase.body);
    ASSERT_FALSE(request.has_value()) << testCase.what;
    EXPECT_EQ(request.error(), testCase.failure) << testCase.what;
  }
}

}  // namespace
}  // namespace wayfern
