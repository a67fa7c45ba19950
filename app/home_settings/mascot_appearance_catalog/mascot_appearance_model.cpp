#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_model.hpp"

namespace wayfern {

void MascotAppearanceModel::setSelection(MascotAppearanceDescriptor selection) {
  selection_ = std::move(selection);
  observers_.notify(selection_);
}

}  // namespace wayfern
