#pragma once
// The bounded store of open visual-step conversations: at most so many entries and so many retained
// bytes, each entry owned by the scope that opened it. Entries leave only when taken, when their scope
// is released, or all at once; nothing expires by age. Not thread-safe: its owner touches it on one
// strand.
#include <cassert>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "app/computer_use/request_model/model_service/computer_vision_records.hpp"
#include "app/computer_use/request_model/model_service/computer_visual_step_records.hpp"

namespace wayfern {

template <typename Value>
class MacOSComputerVisualStepInteractionRegistry {
 public:
  struct Entry {
    ComputerVisualStepExecutionScope scope;
    Value value;
    std::int64_t byteCount = 0;
  };

  MacOSComputerVisualStepInteractionRegistry(std::int64_t maximumEntries, std::int64_t maximumBytes)
      : maximumEntries_(maximumEntries), maximumBytes_(maximumBytes) {}

  // A failed insert leaves the registry as it was.
  std::expected<void, ComputerVisualStepFailure> insert(const std::string& identifier,
                                                        ComputerVisualStepExecutionScope scope, Value value,
                                                        std::int64_t byteCount) {
    assert(byteCount >= 0 && !identifier.empty());
    using Case = ComputerVisualStepFailure::Case;
    if (entries_.contains(identifier) || static_cast<std::int64_t>(entries_.size()) >= maximumEntries_) {
      return std::unexpected(limitFailure(Case::interactionCapacityExceeded, maximumEntries_));
    }
    const std::int64_t total = byteCount > std::numeric_limits<std::int64_t>::max() - retainedByteCount_
                                   ? std::numeric_limits<std::int64_t>::max()
                                   : retainedByteCount_ + byteCount;
    if (total > maximumBytes_) {
      auto failure = limitFailure(Case::interactionByteCapacityExceeded, maximumBytes_);
      failure.actual = total;
      return std::unexpected(failure);
    }
    entries_.emplace(identifier, Entry{std::move(scope), std::move(value), byteCount});
    retainedByteCount_ = total;
    return {};
  }

  // With a scope, an entry of another scope stays where it is and nothing is given.
  std::optional<Value> take(const std::string& identifier, const std::optional<ComputerVisualStepExecutionScope>& scope) {
    const auto found = entries_.find(identifier);
    if (found == entries_.end() || (scope && found->second.scope != *scope)) return std::nullopt;
    Value value = std::move(found->second.value);
    retainedByteCount_ -= found->second.byteCount;
    entries_.erase(found);
    return value;
  }

  void release(const ComputerVisualStepExecutionScope& scope) {
    std::erase_if(entries_, [&](const auto& entry) {
      if (entry.second.scope != scope) return false;
      retainedByteCount_ -= entry.second.byteCount;
      return true;
    });
  }

  void removeAll() {
    entries_.clear();
    retainedByteCount_ = 0;
  }

  std::size_t entryCount() const { return entries_.size(); }
  std::int64_t retainedByteCount() const { return retainedByteCount_; }

 private:
  static ComputerVisualStepFailure limitFailure(ComputerVisualStepFailure::Case kind, std::int64_t limit) {
    auto failure = ComputerVisualStepFailure::of(kind);
    failure.limit = limit;
    return failure;
  }

  std::int64_t maximumEntries_;
  std::int64_t maximumBytes_;
  std::map<std::string, Entry> entries_;
  std::int64_t retainedByteCount_ = 0;
};

}  // namespace wayfern
