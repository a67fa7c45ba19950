#include "app/windows/observation_model/pointer_and_classification_records.hpp"

namespace wayfern {

WindowOcclusionClassification WindowOcclusionClassification::ofRole(std::string_view role, std::string_view subrole) {
  if (role == "AXWindow") {
    if (subrole == "AXStandardWindow") return ordinaryWindow{};
    if (subrole == "AXDialog" || subrole == "AXSystemDialog") return dialog{};
    return unknown{};
  }
  if (role == "AXSheet") return sheet{};
  if (role == "AXMenu") return menu{};
  return unknown{};
}

}  // namespace wayfern
