#include "app/conversation/desktop_services/paste/conversation_paste_reading.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using ReadCase = ConversationAttachmentPasteFailure::Case;
using Source = ConversationAttachmentPasteSource;

// What a pending paste was made with.
struct Pending {
  std::vector<ConversationAttachmentSelection> local;
  std::size_t receivers = 0;
  std::vector<MacOSConversationRawPasteboardFile> raw;
};

class PromiseNeverAsked final : public MacOSConversationFilePromiseReceiving {
 public:
  std::vector<std::string> fileNames() const override { return {"promised"}; }
  void receivePromisedFiles(std::filesystem::path, boost::asio::any_io_executor, Reader) override {}
};

struct Reading {
  ConversationAttachmentPasteOutcome outcome;
  std::optional<Pending> pending;
};

Reading readOf(const ConversationPasteboardSnapshot& snapshot, Source source,
               const std::vector<ConversationAttachmentPasteFile>& declared = {}) {
  Reading reading;
  reading.outcome = readPasteFromSnapshot(snapshot, source, declared, [&reading](auto local, auto receivers, auto raw) {
    reading.pending = Pending{std::move(local), receivers.size(), std::move(raw)};
    return std::shared_ptr<ConversationAttachmentPasteMaterializing>();
  });
  return reading;
}

std::optional<ReadCase> failureOf(const Reading& reading) {
  const auto* failed = std::get_if<ConversationAttachmentPasteOutcome::Failed>(&reading.outcome.value);
  return failed ? std::optional(failed->failure.kind) : std::nullopt;
}

std::vector<std::string> rawNames(const Reading& reading) {
  std::vector<std::string> names;
  if (reading.pending) {
    for (const auto& file : reading.pending->raw) names.push_back(file.name);
  }
  return names;
}

ConversationPasteboardItem itemOf(std::string type, std::string bytes) { return {{{std::move(type), std::move(bytes)}}}; }

std::string tiffPicture() {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
  gdk_pixbuf_fill(pixbuf, 0xff0000ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "tiff", nullptr, nullptr));
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

TEST(ConversationPasteReading, ClipboardImagesAreNamedInOrderAndEveryItemMustBeOne) {
  ConversationPasteboardSnapshot snapshot{{}, {itemOf("image/png", "png"), itemOf("image/jpeg", "jpeg")}, {}};
  EXPECT_EQ(rawNames(readOf(snapshot, Source::clipboard)), (std::vector<std::string>{"clipboard-image.png", "clipboard-image-2.jpg"}));
  snapshot.items.push_back(itemOf("text/plain", "words"));
  const auto withText = readOf(snapshot, Source::clipboard);
  EXPECT_TRUE(std::holds_alternative<ConversationAttachmentPasteOutcome::NotHandled>(withText.outcome.value));
  snapshot.items.assign(33, itemOf("image/png", "png"));
  EXPECT_EQ(failureOf(readOf(snapshot, Source::clipboard)), ReadCase::tooManyFiles);
  const auto converted = readOf({{}, {itemOf("image/tiff", tiffPicture())}, {}}, Source::clipboard);
  ASSERT_EQ(rawNames(converted), (std::vector<std::string>{"clipboard-image.png"}));
  EXPECT_EQ(converted.pending->raw[0].data.substr(1, 3), "PNG");
  EXPECT_FALSE(convertedToPNG("image/tiff", "not a picture"));
}

TEST(ConversationPasteReading, DeclaredFilesPairWithTheItemsInOrder) {
  const std::vector<ConversationAttachmentPasteFile> report{{"report.pdf", "application/pdf", 3}};
  EXPECT_EQ(rawNames(readOf({{}, {itemOf("application/pdf", "pdf")}, {}}, Source::clipboard, report)),
            (std::vector<std::string>{"report.pdf"}));
  EXPECT_EQ(failureOf(readOf({{}, {itemOf("application/pdf", "pdf"), itemOf("application/pdf", "pdf")}, {}},
                             Source::clipboard, report)),
            ReadCase::fileRepresentationUnavailable);
  EXPECT_EQ(rawNames(readOf({{}, {itemOf("application/pdf", "pdf")}, {}}, Source::drag, {{"..", "application/pdf", 3}})),
            (std::vector<std::string>{"Pasted File.pdf"}));
  // A declared image whose item holds only text falls back to the clipboard's images, which it has none of.
  EXPECT_EQ(failureOf(readOf({{}, {itemOf("text/plain", "words")}, {}}, Source::clipboard, {{"photo", "image/png", 5}})),
            ReadCase::fileRepresentationUnavailable);
  EXPECT_EQ(failureOf(readOf({}, Source::clipboard, std::vector<ConversationAttachmentPasteFile>(33))), ReadCase::tooManyFiles);
}

TEST(ConversationPasteReading, FilesAtHandWinAndPromisesMakeAPendingPaste) {
  foundation::testing::TemporaryDirectory directory;
  foundation::testing::writeTestFile(directory.path() / "a.txt", "a");
  const std::string url = "file://" + (directory.path() / "a.txt").string();
  const auto atHand = readOf({{url, url}, {itemOf("image/png", "png")}, {}}, Source::drag, {{"x.png", "image/png", 3}});
  const auto* selected = std::get_if<ConversationAttachmentPasteOutcome::Selected>(&atHand.outcome.value);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->selections.size(), 2u);

  const auto promised = readOf({{url}, {}, {std::make_shared<PromiseNeverAsked>()}}, Source::drag);
  ASSERT_TRUE(promised.pending);
  EXPECT_EQ(promised.pending->local.size(), 1u);
  EXPECT_EQ(promised.pending->receivers, 1u);

  ConversationPasteboardSnapshot crowded{std::vector<std::string>(20, url), {}, {}};
  crowded.promiseReceivers.assign(13, std::make_shared<PromiseNeverAsked>());
  EXPECT_EQ(failureOf(readOf(crowded, Source::drag)), ReadCase::tooManyFiles);
  EXPECT_EQ(failureOf(readOf({{"file:relative"}, {}, {}}, Source::clipboard)), ReadCase::invalidLocalFile);
  EXPECT_TRUE(std::holds_alternative<ConversationAttachmentPasteOutcome::NotHandled>(readOf({}, Source::drag).outcome.value));
}

}  // namespace
}  // namespace wayfern
