#pragma once
// The short aliases ("e12") a program uses in place of element ids: minted when a result shows
// elements, resolved back to the stored element reference, refreshed after a read saw the elements
// again. Every alias belongs to one tool-call scope's thread and one window; at most 16,384 live at once
// and their numbers are never reused in one run.
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "app/computer_use/native_service/computer_element_id_alias_failure.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

using ComputerElementDescriptorsByID = std::map<std::string, ComputerElementReferenceDescriptor, std::less<>>;
using ComputerElementAliasesByID = std::map<std::string, std::string, std::less<>>;

// The calls never wait, so one lock makes each call's checks and writes atomic with respect to the
// others, as the service's serial context would.
class ComputerElementIDAliasStore {
 public:
  static constexpr std::size_t kCapacity = 16384;

  struct Entry {
    ComputerToolCallScope scope;
    std::uint32_t windowID;
    ComputerElementReferenceDescriptor descriptor;
    foundation::Clock::TimePoint updatedAt;
  };

  explicit ComputerElementIDAliasStore(const foundation::Clock& clock) : clock_(clock) {}

  // An alias for each source element id; an element seen before in the same thread and window keeps its
  // alias. A failure leaves the store unchanged.
  std::expected<ComputerElementAliasesByID, ComputerElementIDAliasFailure> assign(
      const ComputerElementDescriptorsByID& descriptors, const ComputerToolCallScope& scope, std::uint32_t windowID);
  std::expected<ComputerElementReferenceDescriptor, ComputerElementIDAliasFailure> resolve(
      std::string_view alias, const ComputerToolCallScope& scope, std::uint32_t windowID) const;
  // New descriptors for aliases of the same elements, all or none.
  std::expected<void, ComputerElementIDAliasFailure> refresh(const ComputerElementDescriptorsByID& descriptorsByAlias,
                                                             const ComputerToolCallScope& scope, std::uint32_t windowID);
  // Every entry whose scope shares the given scope's thread.
  void release(const ComputerToolCallScope& scope);
  // Every runtime entry of that generation and thread; debug entries stay.
  void releaseScopes(const AgentRuntimeGeneration& generation, const ThreadID& threadID);
  // Every entry; the numbering continues.
  void removeAll();

  std::size_t entryCount() const;

 private:
  const foundation::Clock& clock_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::uint64_t nextSequence_ = 1;
};

}  // namespace wayfern
