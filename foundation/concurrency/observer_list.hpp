#pragma once
// The observers of a main-thread model: each hears of every change of an observed member, and a write of
// an equal value tells nobody. An observer may add or remove observers while it is told.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace foundation {

class ObserverList {
 public:
  std::uint64_t add(std::function<void()> observer);
  void remove(std::uint64_t token) { observers_.erase(token); }
  void notify();

  // Sets `member` and tells the observers when the value differs.
  template <class T>
  void assign(T& member, T value) {
    if (member == value) return;
    member = std::move(value);
    notify();
  }

 private:
  std::map<std::uint64_t, std::function<void()>> observers_;
  std::uint64_t nextToken_ = 0;
};

}  // namespace foundation
