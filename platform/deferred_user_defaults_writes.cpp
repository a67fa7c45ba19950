#include "platform/deferred_user_defaults_writes.hpp"

#include <chrono>
#include <utility>

#include "foundation/contract/blocking_restriction.hpp"

namespace platform {
namespace {

// A write of the defaults takes moments; past this the owner stops waiting (a stuck disk).
constexpr std::chrono::seconds kWriteWaitLimit{10};

}  // namespace

DeferredUserDefaultsWrites::DeferredUserDefaultsWrites(UserDefaults& defaults, foundation::BlockingExecutor* blocking)
    : defaults_(defaults), blocking_(blocking) {}

DeferredUserDefaultsWrites::~DeferredUserDefaultsWrites() { waitUntilWritten(); }

void DeferredUserDefaultsWrites::set(std::string key, foundation::Json value) {
  if (blocking_ == nullptr) {
    (void)defaults_.setValue(key, std::move(value));
    return;
  }
  std::lock_guard lock(mutex_);
  unwritten_.insert_or_assign(std::move(key), std::move(value));
  if (std::exchange(writeScheduled_, true)) return;  // the write under way takes this change too
  blocking_->post([this] { writeUnwritten(); });
}

void DeferredUserDefaultsWrites::writeUnwritten() {
  std::unique_lock lock(mutex_);
  while (!unwritten_.empty()) {
    auto values = std::exchange(unwritten_, {});
    lock.unlock();
    for (auto& [key, value] : values) (void)defaults_.setValue(key, std::move(value));
    lock.lock();
  }
  writeScheduled_ = false;
  writeEnded_.notify_all();
}

void DeferredUserDefaultsWrites::waitUntilWritten() {
  std::unique_lock lock(mutex_);
  if (!writeScheduled_) return;
  foundation::assertBlockingAllowed("waiting for a write of the user defaults");
  writeEnded_.wait_for(lock, kWriteWaitLimit, [this] { return !writeScheduled_; });
}

}  // namespace platform
