#include "foundation/concurrency/observer_list.hpp"

#include <vector>

namespace foundation {

std::uint64_t ObserverList::add(std::function<void()> observer) {
  observers_.emplace(++nextToken_, std::move(observer));
  return nextToken_;
}

void ObserverList::notify() {
  // Walks a copy of the tokens: an observer may add or remove observers.
  std::vector<std::uint64_t> tokens;
  for (const auto& [token, observer] : observers_) tokens.push_back(token);
  for (const auto token : tokens) {
    if (const auto found = observers_.find(token); found != observers_.end()) {
      const auto observer = found->second;
      observer();
    }
  }
}

}  // namespace foundation
