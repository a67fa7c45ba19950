#pragma once
// The home window's mascot picker over the mascot appearance preference. The preference lives on the
// model's executor and the picker on the main context: the preference's selection and home row (the
// stored ones once restored, the kept ones after a failed save) reach the picker there, and a pick or
// the gallery's Done goes back to the preference, which shows and saves it.
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/home/widgets/home_mascot_picker_model.hpp"
#include "app/home_settings/mascot_preferences/mascot_appearance_preference_model.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class HomeMascotPickerBinding final : public std::enable_shared_from_this<HomeMascotPickerBinding> {
  struct ConstructionToken {};

 public:
  struct Dependencies {
    std::shared_ptr<MascotAppearancePreferenceModel> preference;  // required
    boost::asio::any_io_executor modelExecutor;                   // where the preference lives
    boost::asio::any_io_executor mainExecutor;                    // where the picker lives
    foundation::Clock* clock = nullptr;                           // required
    std::function<void()> toggleVisibility = {};
    HomeMascotPickerModel::EventLog logEvent = {};  // the analytics pipeline when none
  };

  // On the main context: the picker begins on the catalog's defaults, as the preference does, until the
  // preference's first reading arrives.
  static std::shared_ptr<HomeMascotPickerBinding> create(Dependencies dependencies);
  HomeMascotPickerBinding(ConstructionToken, Dependencies dependencies, HomeMascotAppearanceChoice initial);

  // Main context only.
  HomeMascotPickerModel& picker() { return picker_; }

 private:
  void follow();
  void store(const HomeMascotAppearanceChoice& choice);

  Dependencies dependencies_;
  HomeMascotPickerModel picker_;
};

}  // namespace wayfern
