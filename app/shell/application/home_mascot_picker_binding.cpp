#include "app/shell/application/home_mascot_picker_binding.hpp"

#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

std::vector<std::string> idTexts(const std::vector<MascotAppearanceDescriptor>& appearances) {
  std::vector<std::string> texts;
  texts.reserve(appearances.size());
  for (const auto& appearance : appearances) texts.push_back(appearance.id.rawValue());
  return texts;
}

std::optional<HomeMascotAppearanceChoice> choiceOf(const std::vector<MascotAppearanceDescriptor>& appearances,
                                                   const std::vector<MascotAppearanceDescriptor>& homeRow,
                                                   const MascotAppearanceDescriptor& selection) {
  return HomeMascotAppearanceChoice::make(idTexts(appearances), idTexts(homeRow), selection.id.rawValue());
}

}  // namespace

std::shared_ptr<HomeMascotPickerBinding> HomeMascotPickerBinding::create(Dependencies dependencies) {
  if (!dependencies.preference || !dependencies.clock) {
    foundation::contractViolation("HomeMascotPickerBinding needs the appearance preference and a clock");
  }
  const auto& catalog = dependencies.preference->catalog();
  auto initial = choiceOf(catalog.appearances(), catalog.homeDefaultAppearances(), catalog.defaultAppearance());
  // The catalog's checks make its home defaults seven distinct appearances of its own.
  if (!initial) foundation::contractViolation("the mascot catalog's home defaults are no home row");
  auto binding = std::make_shared<HomeMascotPickerBinding>(ConstructionToken{}, std::move(dependencies), std::move(*initial));
  binding->follow();
  return binding;
}

HomeMascotPickerBinding::HomeMascotPickerBinding(ConstructionToken, Dependencies dependencies,
                                                 HomeMascotAppearanceChoice initial)
    : dependencies_(std::move(dependencies)),
      picker_({.mainExecutor = dependencies_.mainExecutor,
               .clock = dependencies_.clock,
               .choice = std::move(initial),
               .choiceChanged = [this](const HomeMascotAppearanceChoice& choice) { store(choice); },
               .toggleVisibility = dependencies_.toggleVisibility,
               .logEvent = dependencies_.logEvent}) {}

void HomeMascotPickerBinding::follow() {
  // Reads the preference where it lives, now and after each change, and shows it where the picker lives.
  const auto publish = [weak = weak_from_this(), mainExecutor = dependencies_.mainExecutor](
                           const MascotAppearancePreferenceModel& preference) {
    auto choice = choiceOf(preference.appearances(), preference.homeAppearanceList().appearances(), preference.selection());
    if (!choice) return;
    boost::asio::post(mainExecutor, [weak, choice = std::move(*choice)]() mutable {
      if (const auto self = weak.lock()) self->picker_.followChoice(std::move(choice));
    });
  };
  boost::asio::post(dependencies_.modelExecutor, [preference = std::weak_ptr(dependencies_.preference), publish] {
    const auto held = preference.lock();
    if (!held) return;
    publish(*held);
    held->addChangeObserver([preference, publish](MascotAppearancePreferenceField) {
      if (const auto model = preference.lock()) publish(*model);
    });
  });
}

void HomeMascotPickerBinding::store(const HomeMascotAppearanceChoice& choice) {
  // The preference decides what changed: the same selection or a home row that holds it changes nothing.
  auto selection = MascotAppearanceID::make(choice.selection());
  if (!selection) return;
  boost::asio::post(dependencies_.modelExecutor,
                    [preference = std::weak_ptr(dependencies_.preference), selection = std::move(*selection),
                     promoted = choice.homeRow().front() == choice.selection()] {
                      const auto held = preference.lock();
                      if (!held) return;
                      held->select(selection);
                      if (promoted) held->includeSelectionInHomeAppearances();
                    });
}

}  // namespace wayfern
