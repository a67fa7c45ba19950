#include "app/home/widgets/home_mascot_picker_model.hpp"

#include <algorithm>
#include <set>

#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

std::optional<HomeMascotAppearanceChoice> HomeMascotAppearanceChoice::make(std::vector<std::string> appearances,
                                                                           std::vector<std::string> homeRow,
                                                                           std::string selection) {
  const std::set<std::string> catalog(appearances.begin(), appearances.end());
  const std::set<std::string> distinct(homeRow.begin(), homeRow.end());
  const bool homeRowFits = homeRow.size() == kHomeRowLength && distinct.size() == kHomeRowLength &&
                           std::ranges::all_of(homeRow, [&](const std::string& id) { return catalog.contains(id); });
  if (!homeRowFits || !catalog.contains(selection)) return std::nullopt;
  HomeMascotAppearanceChoice choice;
  choice.appearances_ = std::move(appearances);
  choice.homeRow_ = std::move(homeRow);
  choice.selection_ = std::move(selection);
  return choice;
}

bool HomeMascotAppearanceChoice::select(const std::string& appearance) {
  if (appearance == selection_ || std::ranges::find(appearances_, appearance) == appearances_.end()) return false;
  selection_ = appearance;
  return true;
}

bool HomeMascotAppearanceChoice::promoteSelectionToHomeRow() {
  if (std::ranges::find(homeRow_, selection_) != homeRow_.end()) return false;
  homeRow_.insert(homeRow_.begin(), selection_);
  homeRow_.pop_back();
  return true;
}

HomeMascotPickerModel::HomeMascotPickerModel(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
  if (!dependencies_.clock) foundation::contractViolation("HomeMascotPickerModel needs its clock");
  if (!dependencies_.logEvent) {
    dependencies_.logEvent = [](std::string name, TelemetryParameters parameters) {
      logTelemetryEvent(name, std::move(parameters));
    };
  }
}

void HomeMascotPickerModel::changed() {
  if (observer_) observer_();
}

void HomeMascotPickerModel::logInteraction(const char* name, TelemetryParameters parameters) {
  parameters["surface"] = "home";
  dependencies_.logEvent(name, std::move(parameters));
}

void HomeMascotPickerModel::followChoice(HomeMascotAppearanceChoice choice) {
  if (choice == dependencies_.choice) return;
  dependencies_.choice = std::move(choice);
  changed();
}

void HomeMascotPickerModel::pick(const std::string& appearance, Source source) {
  const bool isChanged = appearance != dependencies_.choice.selection();
  TelemetryParameters parameters;
  parameters["role_id"] = appearance;
  parameters["source"] = source == Source::quickPicker ? "home_quick_picker" : "role_gallery";
  dependencies_.logEvent("home_role_clicked", parameters);
  const bool selected = dependencies_.choice.select(appearance);
  parameters["is_changed"] = std::int64_t{isChanged ? 1 : 0};
  dependencies_.logEvent("home_role_selected", std::move(parameters));
  if (selected) {
    if (dependencies_.choiceChanged) dependencies_.choiceChanged(dependencies_.choice);
    changed();
  }
}

void HomeMascotPickerModel::toggleVisibility(bool visible) {
  const bool hintWasVisible = isVisibilityHintVisible_;
  isVisibilityHintVisible_ = false;
  TelemetryParameters parameters;
  parameters["visible"] = visible ? "false" : "true";  // what the click asks for
  logInteraction("mascot_visibility_toggled", std::move(parameters));
  if (dependencies_.toggleVisibility) dependencies_.toggleVisibility();
  if (hintWasVisible) changed();
}

void HomeMascotPickerModel::openGallery() {
  logInteraction("role_gallery_open_clicked");
  isGalleryPresented_ = true;
  changed();
}

void HomeMascotPickerModel::closeGallery() {
  logInteraction("role_gallery_closed");
  isGalleryPresented_ = false;
  changed();
}

void HomeMascotPickerModel::confirmGallery() {
  logInteraction("role_gallery_confirmed");
  if (dependencies_.choice.promoteSelectionToHomeRow() && dependencies_.choiceChanged) {
    dependencies_.choiceChanged(dependencies_.choice);
  }
  logInteraction("role_gallery_closed");
  isGalleryPresented_ = false;
  changed();
}

void HomeMascotPickerModel::galleryDismissed() {
  if (!isGalleryPresented_) return;
  isGalleryPresented_ = false;
  changed();
}

void HomeMascotPickerModel::setVisibilityHovered(bool hovered) {
  if (hovered == isVisibilityHovered_) return;
  isVisibilityHovered_ = hovered;
  hintTask_.reset();
  if (!hovered) {
    if (isVisibilityHintVisible_) {
      isVisibilityHintVisible_ = false;
      changed();
    }
    return;
  }
  hintTask_.emplace(dependencies_.mainExecutor, showHintAfterDelay());
}

boost::asio::awaitable<void> HomeMascotPickerModel::showHintAfterDelay() {
  co_await dependencies_.clock->sleepFor(kVisibilityHintDelay);
  if (!isVisibilityHovered_ || isVisibilityHintVisible_) co_return;
  isVisibilityHintVisible_ = true;
  changed();
}

}  // namespace wayfern
