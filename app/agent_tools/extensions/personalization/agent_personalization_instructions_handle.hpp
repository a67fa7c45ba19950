#pragma once
// The backend of the personal instructions editor: the text of the agent home's "AGENTS.md" as last read
// or saved, the user's draft, the last failure and whether the last save succeeded. It reads and saves
// through the personalization store, which refuses a save when the file no longer holds the text the
// user started from, and reports `overridden` while "AGENTS.override.md" exists.
//
// Main thread only: every member is read and written there, where `reload` and `save` are awaited; the
// file work runs on the blocking executor, so they suspend while it runs. Observers hear of every change of an
// observed member; writing an equal value tells nobody.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/agent_tools/personalization/agent_personalization_failure.hpp"
#include "app/agent_tools/personalization/macos_agent_personalization_store.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

class AgentPersonalizationInstructionsHandle {
 public:
  // Hears of every failure `reload` and `save` record, with the operation name "record(_:)".
  using FailureReporter = std::function<void(const AgentPersonalizationError&, std::string_view operation)>;

  struct Dependencies {
    foundation::BlockingExecutor* blocking = nullptr;  // required; outlives the handle
    std::optional<std::filesystem::path> vadedHomeURL;  // none: there is no store
    FailureReporter reportFailure;                      // none: error reporting's "personalization_settings"
    // The store's wait for another writer's lock (tests shorten it).
    std::chrono::milliseconds lockWait = MacOSAgentPersonalizationStore::kDefaultLockWait;
  };

  explicit AgentPersonalizationInstructionsHandle(Dependencies dependencies);
  AgentPersonalizationInstructionsHandle(const AgentPersonalizationInstructionsHandle&) = delete;
  AgentPersonalizationInstructionsHandle& operator=(const AgentPersonalizationInstructionsHandle&) = delete;

  // ---- Observed members ----
  const std::string& draft() const { return draft_; }
  const std::optional<std::string>& saved() const { return saved_; }
  const std::optional<AgentPersonalizationFailure>& failure() const { return failure_; }
  bool didSave() const { return didSave_; }
  const std::optional<MacOSAgentPersonalizationStore>& store() const { return store_; }

  // The editor's text.
  void setDraft(std::string draft);
  bool hasUnsavedChanges() const { return saved_ && draft_ != *saved_; }
  bool canSave() const;

  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // Writes the default file when missing, then reads "AGENTS.md" into `saved` and `draft`; with unsaved
  // changes and without `discardingDraft`, a changed file is a `conflict` and the draft stays. A failure
  // leaves `saved`, `draft` and `didSave` as they were. The caller keeps the handle alive until it ends.
  boost::asio::awaitable<void> reload(bool discardingDraft);
  // Writes the draft when `canSave`, provided the file still holds `saved`.
  boost::asio::awaitable<void> save();

 private:
  void record(const AgentPersonalizationError& error);

  foundation::BlockingExecutor* blocking_;
  FailureReporter reportFailure_;
  std::optional<MacOSAgentPersonalizationStore> store_;

  std::string draft_;
  std::optional<std::string> saved_;
  std::optional<AgentPersonalizationFailure> failure_;
  bool didSave_ = false;

  foundation::ObserverList observers_;
};

}  // namespace wayfern
