#pragma once
// The threads a stand-in runtime holds, and the one file that keeps them between runs
// (`conversations.json` in the stand-in directory): written whole and atomically with mode 0600, read
// with a size limit. A file that cannot be read or holds no store is a failure the caller reports; it
// is never replaced here unasked.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"

namespace stand_in {

struct StoredThread {
  std::string id;
  std::string cwd;
  std::string preview;
  std::int64_t createdAt = 0;
  std::int64_t recencyAt = 0;
  std::uint64_t lastActivity = 0;  // orders threads touched within the same second
  bool archived = false;
  std::vector<foundation::Json> turns;
  friend bool operator==(const StoredThread&, const StoredThread&) = default;
};

struct StoredConversations {
  std::vector<StoredThread> threads;
  std::uint64_t threadCount = 0;  // threads ever made: a deleted thread's id is never given again
  std::uint64_t turnCount = 0;
  std::uint64_t activity = 0;
  friend bool operator==(const StoredConversations&, const StoredConversations&) = default;
};

inline constexpr const char* kStoredConversationsFileName = "conversations.json";
// Far more than a person's history with the stand-in's short replies reaches.
inline constexpr std::size_t kLargestStoredConversations = std::size_t{64} << 20;

// None when the file does not exist; a failure that names the file and what is wrong with it.
std::expected<std::optional<StoredConversations>, std::string> readStoredConversations(const std::filesystem::path& file);
std::expected<void, std::string> writeStoredConversations(const std::filesystem::path& file,
                                                          const StoredConversations& conversations);

}  // namespace stand_in
