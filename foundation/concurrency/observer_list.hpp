#pragma once
// The observers of a main-thread model: each hears of every change of an observed member, and a write of
// an equal value tells nobody. An observer may add or remove observers while it is told; one removed
// during a notification is not called again, not even later in that notification.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace foundation {

// Observers called with `Args` (what changed, say); `ObserverList` is the one without arguments.
template <class... Args>
class ObserverListOf {
 public:
  using Observer = std::function<void(Args...)>;

  // The token that removes this observer.
  std::uint64_t add(Observer observer) {
    observers_.emplace(++nextToken_, std::move(observer));
    return nextToken_;
  }
  void remove(std::uint64_t token) { observers_.erase(token); }
  std::size_t size() const { return observers_.size(); }

  void notify(const Args&... args) {
    // Walks a copy of the tokens: an observer may add or remove observers.
    std::vector<std::uint64_t> tokens;
    tokens.reserve(observers_.size());
    for (const auto& entry : observers_) tokens.push_back(entry.first);
    for (const auto token : tokens) {
      if (const auto found = observers_.find(token); found != observers_.end()) {
        const auto observer = found->second;
        observer(args...);
      }
    }
  }

  // Sets `member` and tells the observers when the value differs.
  template <class T>
  void assign(T& member, T value, const Args&... args) {
    if (member == value) return;
    member = std::move(value);
    notify(args...);
  }

 private:
  std::map<std::uint64_t, Observer> observers_;
  std::uint64_t nextToken_ = 0;
};

using ObserverList = ObserverListOf<>;

}  // namespace foundation
