#include "app/companion/header/companion_header_model.hpp"

namespace wayfern {

CompanionHeaderModel::CompanionHeaderModel(Inputs inputs) : inputs_(std::move(inputs)) {}

void CompanionHeaderModel::presentHistory() {
  if (isHistoryPresented_) return;
  isHistoryPresented_ = true;
  notify(Property::historyPresented);
}

void CompanionHeaderModel::dismissHistory(bool requestFocus) {
  if (!isHistoryPresented_) return;
  isHistoryPresented_ = false;
  notify(Property::historyPresented);
  if (!requestFocus) return;
  ++historyFocusRequestGeneration_;
  notify(Property::historyFocusRequestGeneration);
}

void CompanionHeaderModel::notify(Property property) {
  // A copy: an observer may add another.
  const auto observers = observers_;
  for (const auto& observer : observers) observer(property);
}

}  // namespace wayfern
