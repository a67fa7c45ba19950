#pragma once
// Long pasted texts kept outside the composer, one record each under `root`:
// `root`/<lower-case uuid>/"pasted-text.txt" (the text's UTF-8 bytes) and "metadata.json" (its record),
// folders 0700, files 0600. `create` stores a text of at least 5,000 UTF-16 units; `describe` tells a
// record's size and preview from the path of its text file; `read` gives the text back while it still
// matches its record and is small enough to restore. Nothing is cached: every call reads the disk.
//
// An actor made for one command: its calls run on a strand of their own, and the file work itself on
// the blocking executor, so neither the strand nor the main context ever waits for the disk.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/conversation/desktop_services/pasted_text/conversation_pasted_text_record.hpp"
#include "app/conversation/desktop_services/pasted_text/conversation_pasted_text_store_error.hpp"
#include "foundation/concurrency/actor.hpp"

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

class ConversationPastedTextStore : public foundation::Actor {
 public:
  static constexpr std::int64_t shortestStoredText = 5'000;     // UTF-16 units
  static constexpr std::size_t largestMetadataFile = 16'384;    // bytes
  static constexpr std::int64_t largestRestoredText = 25'000;   // UTF-16 units
  static constexpr std::size_t largestRestoredFile = 100'000;   // bytes
  static constexpr const char* textFileName = "pasted-text.txt";
  static constexpr const char* metadataFileName = "metadata.json";

  struct Created {
    std::string path;  // absolute, of the new text file
    ConversationPastedTextRecord record;
  };
  template <typename T>
  using Outcome = std::expected<T, ConversationPastedTextStoreError>;

  // `root` is an absolute, standardised path; it is made on the first `create` when missing.
  ConversationPastedTextStore(boost::asio::any_io_executor executor, foundation::BlockingExecutor& blocking,
                              std::filesystem::path root);

  boost::asio::awaitable<Outcome<Created>> create(std::string text);
  // Nothing when `path` is no record's text-file path (told without touching the disk).
  boost::asio::awaitable<Outcome<std::optional<ConversationPastedTextRecord>>> describe(std::string path);
  boost::asio::awaitable<Outcome<std::string>> read(std::string path);

  // The text file a path names when it is exactly `root`/<uuid>/"pasted-text.txt" as written; a pure
  // check of the text.
  static std::optional<std::filesystem::path> locateTextFile(const std::filesystem::path& root, std::string_view path);

  const std::filesystem::path& root() const { return root_; }

 private:
  foundation::BlockingExecutor& blocking_;
  std::filesystem::path root_;
};

}  // namespace wayfern
