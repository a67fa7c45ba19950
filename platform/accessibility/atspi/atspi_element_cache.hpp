#pragma once
// AtspiElementCache: what the client keeps of elements between reads, bounded. Once it holds its limit,
// what it holds becomes its older half and a new half starts; an entry met again moves to the new half,
// and the older half is forgotten at the next turn. A read that meets the limit half-way keeps what it
// knew at its start: emptied at once, the elements it had found known would each be asked again, one
// call at a time, while the batch's replies answered the others.
//
// Not locked: its owner's lock guards it.
#include <boost/unordered/unordered_flat_map.hpp>
#include <cstddef>
#include <optional>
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
    const auto older = previous_.find(element);
    if (older == previous_.end()) return std::nullopt;
    Value value = std::move(older->second);
    previous_.erase(older);
    turnIfFull();
    current_.emplace(element, value);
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

  void clear() {
    current_.clear();
    previous_.clear();
  }

 private:
  void turnIfFull() const {
    if (current_.size() < limit_) return;
    // The older half's table is kept for the new half to fill.
    std::swap(previous_, current_);
    current_.clear();
  }

  std::size_t limit_;
  // Finding an entry moves it, which is no change to what the cache answers.
  // Flat tables: a look-up among thousands of elements touches one or two cache lines, not a chain of nodes.
  mutable boost::unordered_flat_map<AccessibilityElement, Value, std::hash<AccessibilityElement>> current_;
  mutable boost::unordered_flat_map<AccessibilityElement, Value, std::hash<AccessibilityElement>> previous_;
};

}  // namespace platform
