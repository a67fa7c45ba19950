#include "app/home_settings/mascot_appearance/catalog/mascot_appearance_model.hpp"

namespace wayfern {

void MascotAppearanceModel::setSelection(MascotAppearanceDescriptor selection) {
  selection_ = std::move(selection);
  // An observer may add another: iterate over a copy.
  const auto observers = observers_;
  for (const auto& observer : observers) observer(selection_);
}

}  // namespace wayfern
