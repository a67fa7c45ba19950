#include "browser_provider/page_actions/dispatch/page_action_entry.hpp"

#include <cassert>

namespace browser_provider {

void PageActionEntries::add(std::string method, PageActionEntry entry) {
  [[maybe_unused]] const bool added = entries_.emplace(std::move(method), std::move(entry)).second;
  assert(added && "a page call has one entry");
}

void PageActionEntries::addTargetState(std::shared_ptr<PageActionTargetState> state) {
  targetStates_.push_back(std::move(state));
}

const PageActionEntry *PageActionEntries::find(std::string_view method) const {
  const auto found = entries_.find(method);
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace browser_provider
