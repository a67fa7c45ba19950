#pragma once
// The appearance the mascot currently wears, shared by the overlay and what draws beside it. Its
// observers hear of every assignment, also of the value it already had. Main executor only.
#include <cstdint>
#include <functional>

#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_descriptor.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace wayfern {

class MascotAppearanceModel {
 public:
  using SelectionObserver = std::function<void(const MascotAppearanceDescriptor&)>;

  explicit MascotAppearanceModel(MascotAppearanceDescriptor initialSelection) : selection_(std::move(initialSelection)) {}

  const MascotAppearanceDescriptor& selection() const { return selection_; }
  void setSelection(MascotAppearanceDescriptor selection);
  // The token removes the observer: what hears of the selection for less than the model's lifetime (an
  // overlay's figure, one per panel) removes itself when it goes.
  std::uint64_t addSelectionObserver(SelectionObserver observer) { return observers_.add(std::move(observer)); }
  void removeSelectionObserver(std::uint64_t token) { observers_.remove(token); }
  std::size_t selectionObserverCount() const { return observers_.size(); }

 private:
  MascotAppearanceDescriptor selection_;
  foundation::ObserverListOf<MascotAppearanceDescriptor> observers_;
};

}  // namespace wayfern
