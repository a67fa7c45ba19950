#pragma once
// ConversationModelServiceStore: which model service each conversation (runtime thread) runs on, one
// small file per thread, "<thread id>.json", holding the service name as a JSON string. The names are
// "corvane", "vodidud", "unresolved" (to be worked out at the first use) and "mixed" (turns of both).
//
// An actor: records are cached after their first read. A record whose write failed stays pending, so
// loads still answer it and a later save of the same name writes it again. The file operations run on
// the blocking executor, never on the strand.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/conversation_model_service_failure.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class ConversationModelServiceStore final : public foundation::Actor,
                                            public std::enable_shared_from_this<ConversationModelServiceStore> {
  struct ConstructionToken {};

 public:
  using LoadResult = std::expected<std::optional<std::string>, ConversationModelServiceFailure>;
  using SaveResult = std::expected<void, ConversationModelServiceFailure>;

  static constexpr std::string_view directoryName = "conversation-model-services";

  // `directory` is the "conversation-model-services" folder; it is created at the first write.
  static std::shared_ptr<ConversationModelServiceStore> create(const boost::asio::any_io_executor& executor,
                                                               std::filesystem::path directory,
                                                               foundation::BlockingExecutor& blocking);
  ConversationModelServiceStore(ConstructionToken, const boost::asio::any_io_executor& executor,
                                std::filesystem::path directory, foundation::BlockingExecutor& blocking);

  // The pending record, else the cached one, else the file's (then cached); none without a file.
  // A file that cannot be read or holds anything but one of the four names fails with invalidRecord.
  boost::asio::awaitable<LoadResult> load(ThreadID threadID);
  // Records `service` for the thread. Another name already recorded fails with serviceConflict, except
  // that "unresolved" gives way to a concrete name when `replacingUnresolved`; the same name already
  // on file writes nothing. A failed write leaves the name pending and fails with persistenceUnavailable.
  boost::asio::awaitable<SaveResult> save(std::string service, ThreadID threadID, bool replacingUnresolved);
  // Deletes the thread's file and forgets its records; a file that cannot be deleted fails with
  // persistenceUnavailable and the records stay.
  boost::asio::awaitable<SaveResult> removeRecord(ThreadID threadID);

  const std::filesystem::path& directory() const { return directory_; }

 private:
  boost::asio::awaitable<LoadResult> loadOnStrand(const ThreadID& threadID);
  // The thread's file; none for an identifier that is not one plain file name.
  std::optional<std::filesystem::path> recordPath(const ThreadID& threadID) const;

  const std::filesystem::path directory_;
  foundation::BlockingExecutor& blocking_;
  std::unordered_map<ThreadID, std::string> records_;
  std::unordered_map<ThreadID, std::string> pendingRecords_;
};

}  // namespace wayfern
