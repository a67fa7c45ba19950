#include "app/companion/bindings/macos_thread_window_binding_store.hpp"

#include <utility>

#include "app/companion/bindings/thread_window_binding_recovery.hpp"

namespace wayfern {
namespace {

template <class T>
using Result = ThreadWindowBindingStoreResult<T>;
using Bindings = std::vector<ThreadWindowBindingSnapshot>;

// Whether a load failed on what the file holds rather than on reaching it.
bool isFileContentProblem(const ThreadWindowBindingStoreFailure& failure) {
  using Case = ThreadWindowBindingStoreFailure::Case;
  switch (failure.kind()) {
    case Case::integrity:
    case Case::legacyBindingDataUnsupported:
    case Case::unsupportedSchemaVersion: return true;
    case Case::persistence: {
      const auto& persistence = std::get<ThreadWindowBindingStoreFailure::Persistence>(failure.value());
      return persistence.failure.kind() == ThreadWindowBindingPersistenceFailure::Case::decodeFailed;
    }
    default: return false;
  }
}

}  // namespace

MacOSThreadWindowBindingStore::MacOSThreadWindowBindingStore(const boost::asio::any_io_executor& executor,
                                                             ThreadWindowBindingFile file,
                                                             FileProblemReporter reportFileProblem)
    : Actor(executor), file_(std::move(file)), reportFileProblem_(std::move(reportFileProblem)) {}

boost::asio::awaitable<Result<Bindings>> MacOSThreadWindowBindingStore::bindingsForThread(ThreadID threadID) {
  return onStrand([this, threadID = std::move(threadID)]() -> boost::asio::awaitable<Result<Bindings>> {
    auto loaded = loadedBindings();
    if (!loaded) co_return std::unexpected(loaded.error());
    Bindings ofThread;
    for (const ThreadWindowBindingSnapshot& binding : **loaded) {
      if (binding.threadID == threadID) ofThread.push_back(binding);
    }
    co_return ofThread;
  });
}

boost::asio::awaitable<Result<ThreadWindowBindingSnapshot>> MacOSThreadWindowBindingStore::createBinding(
    CreateThreadWindowBindingCommand command) {
  return onStrand([this, command = std::move(command)]() -> boost::asio::awaitable<Result<ThreadWindowBindingSnapshot>> {
    if (auto valid = policy_.validateRelationEvidence(command); !valid) {
      co_return std::unexpected(ThreadWindowBindingStoreFailure::Validation{std::move(valid).error()});
    }
    co_return changeNow([&](auto bindings) { return listWithCreatedBinding(bindings, command); });
  });
}

boost::asio::awaitable<Result<ThreadWindowBindingSnapshot>> MacOSThreadWindowBindingStore::reviseBinding(
    ReviseThreadWindowBindingCommand command) {
  return onStrand([this, command = std::move(command)]() -> boost::asio::awaitable<Result<ThreadWindowBindingSnapshot>> {
    co_return reviseNow(command);
  });
}

boost::asio::awaitable<Result<ThreadWindowBindingSnapshot>> MacOSThreadWindowBindingStore::retireBinding(
    RetireThreadWindowBindingCommand command) {
  return onStrand([this, command = std::move(command)]() -> boost::asio::awaitable<Result<ThreadWindowBindingSnapshot>> {
    co_return changeNow([&](auto bindings) { return listWithRetiredBinding(bindings, command); });
  });
}

boost::asio::awaitable<Result<ThreadWindowBindingTransferResult>> MacOSThreadWindowBindingStore::transferBinding(
    TransferThreadWindowBindingCommand command) {
  return onStrand(
      [this, command = std::move(command)]() -> boost::asio::awaitable<Result<ThreadWindowBindingTransferResult>> {
        co_return changeNow([&](auto bindings) { return listWithTransferredBinding(bindings, command); });
      });
}

boost::asio::awaitable<Result<std::optional<ThreadWindowBindingSnapshot>>>
MacOSThreadWindowBindingStore::reviseWindowInstanceEvidence(ThreadWindowInstanceEvidence instance,
                                                            std::optional<ThreadWindowRecoveryDescriptor> descriptor) {
  return onStrand([this, instance = std::move(instance), descriptor = std::move(descriptor)]()
                      -> boost::asio::awaitable<Result<std::optional<ThreadWindowBindingSnapshot>>> {
    auto loaded = loadedBindings();
    if (!loaded) co_return std::unexpected(loaded.error());
    // Selection and revision run without a pause between them, so the chosen binding cannot change.
    auto recovery = planWindowInstanceRecovery(**loaded, instance, descriptor, ThreadWindowBindingTime::now());
    if (const auto* unchanged = std::get_if<ThreadWindowInstanceRecovery::Unchanged>(&recovery.plan)) {
      co_return std::optional(*unchanged->binding);
    }
    if (const auto* revise = std::get_if<ReviseThreadWindowBindingCommand>(&recovery.plan)) {
      auto revised = reviseNow(*revise);
      if (!revised) co_return std::unexpected(revised.error());
      co_return std::optional(std::move(*revised));
    }
    co_return std::optional<ThreadWindowBindingSnapshot>();
  });
}

Result<ThreadWindowBindingSnapshot> MacOSThreadWindowBindingStore::reviseNow(
    const ReviseThreadWindowBindingCommand& command) {
  return changeNow([&](auto bindings) { return listWithRevisedBinding(bindings, command); });
}

Result<const Bindings*> MacOSThreadWindowBindingStore::loadedBindings() {
  requireOwnStrand();
  if (!loadedEnvelope_) {
    auto loaded = loadBindingEnvelope(file_);
    if (!loaded) {
      if (reportFileProblem_ && !fileProblemReported_ && isFileContentProblem(loaded.error())) {
        fileProblemReported_ = true;
        reportFileProblem_(loaded.error());
      }
      return std::unexpected(std::move(loaded).error());
    }
    loadedEnvelope_ = std::move(*loaded);
  }
  return &loadedEnvelope_->bindings;
}

Result<void> MacOSThreadWindowBindingStore::commit(Bindings bindings) {
  requireOwnStrand();
  auto written = persistBindingEnvelope(file_, bindings, writtenEncoding_, loadedEnvelope_->bindings);
  if (!written) return std::unexpected(written.error());
  loadedEnvelope_->bindings = std::move(bindings);
  writtenEncoding_ = std::move(*written);
  return {};
}

}  // namespace wayfern
