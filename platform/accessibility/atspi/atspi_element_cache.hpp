#pragma once
// AtspiElementCache: what the client keeps of elements between reads, bounded. Once it holds its limit,
// what it holds becomes its older half and a new half starts; an entry met again moves to the new half,
// and the older half is forgotten at the next turn. A read that meets the limit half-way keeps what it
// knew at its start: emptied at once, the elements it had found known would each be asked again, one
// call at a time, while the batch's replies answered the others.
//
// Not locked: its owner's lock guards it.
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/accessibility/accessibility_element.hpp"

namespace platform {

template <typename Value>
class AtspiElementCache {
 public:
  explicit AtspiElementCache(std::size_t limit) : limit_(limit) {}

  // The entry, moved to the new half if it was in the older one.
  std::optional<Value> find(const AccessibilityElement& element) const {
    if (const auto found = current_.find(element); found != current_.end()) return found->second;
    auto older = previous_.find(element);
    if (older == previous_.end()) return std::nullopt;
    auto node = previous_.extract(older);
    Value value = node.mapped();
    turnIfFull();
    current_.insert(std::move(node));
    return value;
  }
  bool contains(const AccessibilityElement& element) const { return find(element).has_value(); }

  void put(const AccessibilityElement& element, Value value) {
    previous_.erase(element);
    if (const auto found = current_.find(element); found != current_.end()) {
      found->second = std::move(value);
      return;
    }
    turnIfFull();
    current_.emplace(element, std::move(value));
  }

  std::size_t size() const { return current_.size() + previous_.size(); }

 private:
  void turnIfFull() const {
    if (current_.size() < limit_) return;
    previous_ = std::move(current_);
    current_.clear();
  }

  std::size_t limit_;
  // Finding an entry moves it, which is no change to what the cache answers.
  mutable std::unordered_map<AccessibilityElement, Value> current_;
  mutable std::unordered_map<AccessibilityElement, Value> previous_;
};

}  // namespace platform
