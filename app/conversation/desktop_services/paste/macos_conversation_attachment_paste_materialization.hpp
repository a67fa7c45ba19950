#pragma once
// A pending paste written into the conversation's workspace: pasted data and promised files land in a
// hidden staging folder inside the workspace (".corvane-talvo-paste-<uuid>"), exactly the expected
// files must be there, and they move into the workspace under free names. A move never replaces a file
// (renameat2 with RENAME_NOREPLACE: a name taken meanwhile makes it try the next). The staging folder
// goes on every way out; on a failure after the first move, the files moved so far go too.
//
// Runs on the main context; the file work (up to 256 MiB of pasted data) on the blocking executor.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/conversation/attachment_values/conversation_attachment_paste_materializing.hpp"
#include "app/conversation/desktop_services/paste/macos_conversation_file_promise_receiving.hpp"

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation

namespace wayfern {

struct MacOSConversationRawPasteboardFile {
  std::string name;  // already sanitised
  std::string data;
};

class MacOSConversationAttachmentPasteMaterialization final : public ConversationAttachmentPasteMaterializing {
 public:
  static constexpr std::size_t defaultMaximumFileCount = 32;
  static constexpr const char* stagingFolderPrefix = ".corvane-talvo-paste-";

  struct Dependencies {
    foundation::Clock* clock = nullptr;                // required: the promises' deadline
    foundation::BlockingExecutor* blocking = nullptr;  // required
  };

  MacOSConversationAttachmentPasteMaterialization(
      Dependencies dependencies, std::vector<ConversationAttachmentSelection> localSelections,
      std::vector<std::shared_ptr<MacOSConversationFilePromiseReceiving>> promiseReceivers,
      std::vector<MacOSConversationRawPasteboardFile> rawFiles, std::size_t maximumFileCount = defaultMaximumFileCount);

  boost::asio::awaitable<ConversationAttachmentPasteResult> materialize(
      std::filesystem::path workspace, foundation::ContinuousClock::time_point deadline) override;

  const std::vector<ConversationAttachmentSelection>& localSelections() const { return localSelections_; }
  const std::vector<std::shared_ptr<MacOSConversationFilePromiseReceiving>>& promiseReceivers() const {
    return promiseReceivers_;
  }
  const std::vector<MacOSConversationRawPasteboardFile>& rawFiles() const { return rawFiles_; }

  // Whether `file`'s standardised components are the folder's plus exactly one.
  static bool isDirectChild(const std::filesystem::path& file, const std::filesystem::path& folder);

 private:
  Dependencies dependencies_;
  std::vector<ConversationAttachmentSelection> localSelections_;
  std::vector<std::shared_ptr<MacOSConversationFilePromiseReceiving>> promiseReceivers_;
  std::vector<MacOSConversationRawPasteboardFile> rawFiles_;
  std::size_t maximumFileCount_;
};

}  // namespace wayfern
