#include "app/agent_runtime/infrastructure/model_services/conversation_model_service_store.hpp"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kUnresolvedModelService = "unresolved";
// A record is one short JSON string; anything longer is not a record.
constexpr std::size_t kMaximumRecordBytes = 256;
// A thread's file name is its identifier and ".json", within the longest name a directory entry takes.
constexpr std::size_t kMaximumRecordNameBytes = 255 - std::string_view(".json").size();

bool isStoredModelServiceName(std::string_view name) {
  constexpr std::array<std::string_view, 4> names{"corvane", "vodidud", "unresolved", "mixed"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

enum class RecordFileState { absent, unreadable };

// The name on file, or why there is none.
std::expected<std::string, RecordFileState> readRecordFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return std::unexpected(RecordFileState::absent);
  if (error) return std::unexpected(RecordFileState::unreadable);
  const auto contents = foundation::readRegularFile(path, kMaximumRecordBytes, foundation::SymbolicLinks::refuse);
  if (!contents) return std::unexpected(RecordFileState::unreadable);
  const auto json = foundation::readJson(contents->bytes);
  const auto* name = json ? json->ifString() : nullptr;
  if (name == nullptr || !isStoredModelServiceName(*name)) return std::unexpected(RecordFileState::unreadable);
  return *name;
}

bool writeRecordFile(const std::filesystem::path& path, const std::string& service) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return false;
  const auto encoded = foundation::writeJson(foundation::Json(service));
  return encoded && foundation::writeFileAtomically(path, *encoded).has_value();
}

// True once no file is left; a path through something that is no folder holds none.
bool removeRecordFile(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found) return true;
  std::filesystem::remove(path, error);
  return !error;
}

}  // namespace

std::shared_ptr<ConversationModelServiceStore> ConversationModelServiceStore::create(
    const boost::asio::any_io_executor& executor, std::filesystem::path directory, foundation::BlockingExecutor& blocking) {
  return std::make_shared<ConversationModelServiceStore>(ConstructionToken{}, executor, std::move(directory), blocking);
}

ConversationModelServiceStore::ConversationModelServiceStore(ConstructionToken, const boost::asio::any_io_executor& executor,
                                                             std::filesystem::path directory,
                                                             foundation::BlockingExecutor& blocking)
    : Actor(executor), directory_(std::move(directory)), blocking_(blocking) {}

std::optional<std::filesystem::path> ConversationModelServiceStore::recordPath(const ThreadID& threadID) const {
  // The identifier comes from the runtime: it must name a file inside the directory, nothing else.
  const auto& name = threadID.rawValue();
  if (name.empty() || name.size() > kMaximumRecordNameBytes || name == "." || name == ".." ||
      name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return directory_ / (name + ".json");
}

boost::asio::awaitable<ConversationModelServiceStore::LoadResult> ConversationModelServiceStore::load(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<LoadResult> {
    co_return co_await self->loadOnStrand(threadID);
  });
}

boost::asio::awaitable<ConversationModelServiceStore::LoadResult> ConversationModelServiceStore::loadOnStrand(
    const ThreadID& threadID) {
  requireOwnStrand();
  if (const auto pending = pendingRecords_.find(threadID); pending != pendingRecords_.end()) co_return pending->second;
  if (const auto cached = records_.find(threadID); cached != records_.end()) co_return cached->second;
  const auto path = recordPath(threadID);
  if (!path) co_return std::unexpected(ConversationModelServiceFailure::invalidRecord);
  auto reading = blocking_.run([file = *path] { return readRecordFile(file); });
  auto name = co_await std::move(reading);
  if (!name) {
    if (name.error() == RecordFileState::absent) co_return std::nullopt;
    co_return std::unexpected(ConversationModelServiceFailure::invalidRecord);
  }
  // A save may have recorded the thread while the file was read: the later record wins.
  if (const auto pending = pendingRecords_.find(threadID); pending != pendingRecords_.end()) co_return pending->second;
  const auto [cached, inserted] = records_.emplace(threadID, std::move(*name));
  co_return cached->second;
}

boost::asio::awaitable<ConversationModelServiceStore::SaveResult> ConversationModelServiceStore::save(
    std::string service, ThreadID threadID, bool replacingUnresolved) {
  return onStrand([self = shared_from_this(), service = std::move(service), threadID = std::move(threadID),
                   replacingUnresolved]() -> boost::asio::awaitable<SaveResult> {
    if (!isStoredModelServiceName(service)) co_return std::unexpected(ConversationModelServiceFailure::invalidRecord);
    const auto path = self->recordPath(threadID);
    if (!path) co_return std::unexpected(ConversationModelServiceFailure::invalidRecord);
    const bool wasPending = self->pendingRecords_.contains(threadID);
    auto current = co_await self->loadOnStrand(threadID);
    if (!current) co_return std::unexpected(current.error());
    if (*current && **current != service) {
      if (!(replacingUnresolved && **current == kUnresolvedModelService && service != kUnresolvedModelService)) {
        co_return std::unexpected(ConversationModelServiceFailure::serviceConflict);
      }
    } else if (*current && !wasPending && !self->pendingRecords_.contains(threadID)) {
      co_return SaveResult{};
    }
    self->pendingRecords_.insert_or_assign(threadID, service);
    auto writing = self->blocking_.run([file = *path, service] { return writeRecordFile(file, service); });
    const bool written = co_await std::move(writing);
    if (!written) co_return std::unexpected(ConversationModelServiceFailure::persistenceUnavailable);
    // Only the write of the name still pending settles it; a later save's name stays pending.
    if (const auto pending = self->pendingRecords_.find(threadID);
        pending != self->pendingRecords_.end() && pending->second == service) {
      self->pendingRecords_.erase(pending);
      self->records_.insert_or_assign(threadID, service);
    }
    co_return SaveResult{};
  });
}

boost::asio::awaitable<ConversationModelServiceStore::SaveResult> ConversationModelServiceStore::removeRecord(
    ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<SaveResult> {
    // A file that stays keeps its record answered: the caches go only once the file is gone.
    if (const auto path = self->recordPath(threadID)) {
      auto removing = self->blocking_.run([file = *path] { return removeRecordFile(file); });
      if (!co_await std::move(removing)) co_return std::unexpected(ConversationModelServiceFailure::persistenceUnavailable);
    }
    self->records_.erase(threadID);
    self->pendingRecords_.erase(threadID);
    co_return SaveResult{};
  });
}

}  // namespace wayfern
