#include <gtest/gtest.h>

#include "app/conversation/attachment_values/conversation_attachment_results.hpp"

namespace wayfern {
namespace {

TEST(ConversationAttachmentValuesTest, PickerKindsAndPasteSourcesReadOnlyTheirExactTexts) {
  for (const auto kind : foundation::allCases<ConversationAttachmentPickerKind>()) {
    EXPECT_EQ(conversationAttachmentPickerKind(foundation::caseName(kind)), kind);
  }
  for (const char* text : {"Images", " images", "images ", "", "image", "browserupload"}) {
    EXPECT_FALSE(conversationAttachmentPickerKind(text).has_value()) << '"' << text << '"';
  }
  EXPECT_EQ(conversationAttachmentPasteSource("clipboard"), ConversationAttachmentPasteSource::clipboard);
  EXPECT_EQ(conversationAttachmentPasteSource("drag"), ConversationAttachmentPasteSource::drag);
  EXPECT_FALSE(conversationAttachmentPasteSource("Drag").has_value());
}

TEST(ConversationAttachmentValuesTest, ValuesAndResultsCompareByEveryField) {
  const ConversationAttachmentSelection selection{foundation::Uuid::random(), ConversationAttachmentPickerKind::images,
                                                  "a.png", "/tmp/a.png", false};
  auto otherID = selection;
  otherID.id = foundation::Uuid::random();
  EXPECT_NE(selection, otherID);

  using Picker = ConversationAttachmentPickerResult;
  EXPECT_NE(Picker{Picker::Selected{}}, Picker{Picker::Cancelled{}});

  using Paste = ConversationAttachmentPasteFailure;
  EXPECT_NE((Paste{Paste::Case::workspaceWriteFailed, 27}), (Paste{Paste::Case::workspaceWriteFailed, 17}));
}

}  // namespace
}  // namespace wayfern
