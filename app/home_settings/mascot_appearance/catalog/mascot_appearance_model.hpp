#pragma once
// The appearance the mascot currently wears, shared by the overlay and what draws beside it. Its
// observers hear of every assignment, also of the value it already had. Main executor only.
#include <functional>
#include <vector>

#include "app/home_settings/mascot_appearance/catalog/mascot_appearance_descriptor.hpp"

namespace wayfern {

class MascotAppearanceModel {
 public:
  using SelectionObserver = std::function<void(const MascotAppearanceDescriptor&)>;

  explicit MascotAppearanceModel(MascotAppearanceDescriptor initialSelection) : selection_(std::move(initialSelection)) {}

  const MascotAppearanceDescriptor& selection() const { return selection_; }
  void setSelection(MascotAppearanceDescriptor selection);
  void addSelectionObserver(SelectionObserver observer) { observers_.push_back(std::move(observer)); }

 private:
  MascotAppearanceDescriptor selection_;
  std::vector<SelectionObserver> observers_;
};

}  // namespace wayfern
