#include "stand_ins/app_server/stored_conversations.hpp"

#include <utility>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::int64_t kStoredConversationsFormat = 1;
// A turn's items nest a few levels below the thread; this leaves ample room.
constexpr std::size_t kStoredConversationsDepth = 64;

Json storedCount(std::uint64_t count) { return Json(static_cast<std::int64_t>(count)); }

Json storedThreadJSON(const StoredThread& thread) {
  return JsonObject{{"archived", Json(thread.archived)},
                    {"createdAt", Json(thread.createdAt)},
                    {"cwd", Json(thread.cwd)},
                    {"id", Json(thread.id)},
                    {"lastActivity", storedCount(thread.lastActivity)},
                    {"preview", Json(thread.preview)},
                    {"recencyAt", Json(thread.recencyAt)},
                    {"turns", Json(JsonArray(thread.turns))}};
}

// Reads the members of one stored object, remembering the first that is missing or of the wrong kind.
class StoredMembers {
 public:
  StoredMembers(const Json& object, std::string where) : object_(object), where_(std::move(where)) {
    if (!object.ifObject()) fail("is not an object");
  }

  std::string text(std::string_view name) {
    const std::string* value = object_.findString(name);
    if (!value) fail("has no text \"" + std::string(name) + "\"");
    return value ? *value : std::string();
  }
  std::int64_t integer(std::string_view name) {
    const Json* value = object_.find(name);
    const std::int64_t* number = value ? value->ifInteger() : nullptr;
    if (!number) fail("has no integer \"" + std::string(name) + "\"");
    return number ? *number : 0;
  }
  std::uint64_t count(std::string_view name) {
    const std::int64_t value = integer(name);
    if (value < 0) fail("has a negative \"" + std::string(name) + "\"");
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
  }
  bool flag(std::string_view name) {
    const Json* value = object_.find(name);
    const bool* set = value ? value->ifBool() : nullptr;
    if (!set) fail("has no Boolean \"" + std::string(name) + "\"");
    return set && *set;
  }
  const JsonArray& array(std::string_view name) {
    static const JsonArray empty;
    const Json* value = object_.find(name);
    const JsonArray* entries = value ? value->ifArray() : nullptr;
    if (!entries) fail("has no array \"" + std::string(name) + "\"");
    return entries ? *entries : empty;
  }
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  void fail(const std::string& what) {
    if (!failure_) failure_ = where_ + " " + what;
  }

  const Json& object_;
  std::string where_;
  std::optional<std::string> failure_;
};

std::expected<StoredConversations, std::string> parseStoredConversations(const Json& document) {
  StoredMembers members(document, "the store");
  StoredConversations conversations;
  if (members.integer("format") != kStoredConversationsFormat && !members.failure()) {
    return std::unexpected("the store is of another format");
  }
  conversations.threadCount = members.count("threadCount");
  conversations.turnCount = members.count("turnCount");
  conversations.activity = members.count("activity");
  const JsonArray& threads = members.array("threads");
  if (members.failure()) return std::unexpected(*members.failure());
  for (std::size_t index = 0; index < threads.size(); ++index) {
    StoredMembers fields(threads[index], "thread " + std::to_string(index + 1));
    StoredThread thread{.id = fields.text("id"),
                        .cwd = fields.text("cwd"),
                        .preview = fields.text("preview"),
                        .createdAt = fields.integer("createdAt"),
                        .recencyAt = fields.integer("recencyAt"),
                        .lastActivity = fields.count("lastActivity"),
                        .archived = fields.flag("archived"),
                        .turns = fields.array("turns")};
    if (fields.failure()) return std::unexpected(*fields.failure());
    conversations.threads.push_back(std::move(thread));
  }
  return conversations;
}

}  // namespace

std::expected<std::optional<StoredConversations>, std::string> readStoredConversations(const std::filesystem::path& file) {
  const auto contents = foundation::readRegularFile(file, kLargestStoredConversations, foundation::SymbolicLinks::refuse);
  if (!contents) {
    if (contents.error().kind == foundation::FileReadFailure::Kind::notFound) return std::nullopt;
    return std::unexpected("cannot read the conversations: " + contents.error().describe());
  }
  const auto document = foundation::readJson(contents->bytes, {.maximumDepth = kStoredConversationsDepth});
  if (!document) {
    return std::unexpected("the conversations in " + file.string() + " are damaged: " +
                           std::string(foundation::describe(document.error())));
  }
  auto conversations = parseStoredConversations(*document);
  if (!conversations) return std::unexpected("the conversations in " + file.string() + " are damaged: " + conversations.error());
  return std::move(*conversations);
}

std::expected<void, std::string> writeStoredConversations(const std::filesystem::path& file,
                                                          const StoredConversations& conversations) {
  JsonArray threads;
  for (const StoredThread& thread : conversations.threads) threads.push_back(storedThreadJSON(thread));
  const Json document = JsonObject{{"activity", storedCount(conversations.activity)},
                                   {"format", Json(kStoredConversationsFormat)},
                                   {"threadCount", storedCount(conversations.threadCount)},
                                   {"threads", Json(std::move(threads))},
                                   {"turnCount", storedCount(conversations.turnCount)}};
  const auto text = foundation::writeJson(document);
  if (!text) return std::unexpected("cannot write the conversations: they hold a value JSON cannot carry");
  auto written = foundation::writeFileAtomically(file, *text, {.mode = 0600});
  if (!written) return std::unexpected("cannot keep the conversations: " + written.error().describe());
  return {};
}

}  // namespace stand_in
