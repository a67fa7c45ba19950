#pragma once
// MacOSThreadWindowBindingStore: the one reader and writer of the thread-window binding file. It loads
// the file on first use and keeps what it read; every command is checked and applied to a copy of the
// list, the copy is validated and written whole, and only then does it replace the kept list, so a
// refused command or a failed write leaves the file and the store as they were. A file the store cannot
// use is never touched: every operation fails until it is fixed or removed, and the first such failure
// goes to the problem reporter once.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "app/companion/bindings/thread_window_binding_envelope.hpp"
#include "app/companion/bindings/thread_window_binding_file.hpp"
#include "app/companion/bindings/thread_window_binding_list_changes.hpp"
#include "app/companion/bindings/thread_window_binding_storing.hpp"
#include "app/companion/model/binding/thread_window_binding_change_commands.hpp"
#include "app/companion/model/binding/thread_window_binding_policy.hpp"
#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"
#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

class MacOSThreadWindowBindingStore final : public ThreadWindowBindingStoring, public foundation::Actor {
 public:
  // A file whose contents the store refuses (not JSON, a legacy or unknown schema, broken integrity):
  // told once, so that the cause is visible while every operation keeps failing.
  using FileProblemReporter = std::function<void(const ThreadWindowBindingStoreFailure&)>;

  // Each operation runs whole on the store's strand and blocks for its file reads and writes:
  // `executor` must be one no other actor shares (a thread of its own). Nothing is read until the
  // first operation.
  MacOSThreadWindowBindingStore(const boost::asio::any_io_executor& executor, ThreadWindowBindingFile file,
                                FileProblemReporter reportFileProblem = {});

  const std::filesystem::path& fileURL() const { return file_.fileURL(); }

  // The thread's bindings, active and retired, in file order.
  boost::asio::awaitable<ThreadWindowBindingStoreResult<std::vector<ThreadWindowBindingSnapshot>>> bindingsForThread(
      ThreadID threadID) override;
  boost::asio::awaitable<ThreadWindowBindingStoreResult<ThreadWindowBindingSnapshot>> createBinding(
      CreateThreadWindowBindingCommand command) override;
  boost::asio::awaitable<ThreadWindowBindingStoreResult<ThreadWindowBindingSnapshot>> reviseBinding(
      ReviseThreadWindowBindingCommand command) override;
  boost::asio::awaitable<ThreadWindowBindingStoreResult<ThreadWindowBindingSnapshot>> retireBinding(
      RetireThreadWindowBindingCommand command) override;
  // Retires the window's incumbent binding in place and appends its replacement, in one write.
  boost::asio::awaitable<ThreadWindowBindingStoreResult<ThreadWindowBindingTransferResult>> transferBinding(
      TransferThreadWindowBindingCommand command) override;
  // The binding now attached to the window instance, revised to record it (and a better descriptor)
  // when needed; nothing when the window has no binding.
  boost::asio::awaitable<ThreadWindowBindingStoreResult<std::optional<ThreadWindowBindingSnapshot>>>
  reviseWindowInstanceEvidence(ThreadWindowInstanceEvidence instance,
                               std::optional<ThreadWindowRecoveryDescriptor> descriptor) override;

 private:
  // The kept list, loaded first when there is none; a failed load keeps nothing.
  ThreadWindowBindingStoreResult<const std::vector<ThreadWindowBindingSnapshot>*> loadedBindings();
  // Writes the changed copy and keeps it.
  ThreadWindowBindingStoreResult<void> commit(std::vector<ThreadWindowBindingSnapshot> bindings);
  // Loads, lets `change` check the command against the list and make the changed copy, then commits it.
  template <class Change>
  auto changeNow(Change change) -> ThreadWindowBindingStoreResult<
      decltype(change(std::span<const ThreadWindowBindingSnapshot>())->result)> {
    auto loaded = loadedBindings();
    if (!loaded) return std::unexpected(loaded.error());
    auto changed = change(std::span<const ThreadWindowBindingSnapshot>(**loaded));
    if (!changed) return std::unexpected(changed.error());
    if (auto committed = commit(std::move(changed->bindings)); !committed) return std::unexpected(committed.error());
    return std::move(changed->result);
  }
  ThreadWindowBindingStoreResult<ThreadWindowBindingSnapshot> reviseNow(const ReviseThreadWindowBindingCommand& command);

  const ThreadWindowBindingFile file_;
  const ThreadWindowBindingPolicy policy_{};
  const FileProblemReporter reportFileProblem_;
  std::optional<ThreadWindowBindingEnvelope> loadedEnvelope_;  // strand only
  // The records of the file as this store last wrote it; empty until its first write.
  ThreadWindowBindingEnvelopeEncoding writtenEncoding_;        // strand only
  bool fileProblemReported_ = false;                           // strand only
};

}  // namespace wayfern
