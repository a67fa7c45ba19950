#pragma once
// MascotVisibilityPreferenceModel: whether the mascot is shown and whether the person has confirmed
// hiding it once. It mirrors what the settings handle publishes, hands the visibility to the mascot
// overlay's presenter, and writes changes through the handle with a saving flag and the failure's
// stable code. The shown values change only when the handle publishes them. Main executor only.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/home_settings/mascot_preferences/overlay_visibility/mascot_overlay_user_visibility.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// Each is told only of a value that really changed.
FOUNDATION_NAMED_ENUM(MascotVisibilityPreferenceField, isVisible, hasConfirmedHide, isSaving, failureCode);

class MascotVisibilityPreferenceModel final : public std::enable_shared_from_this<MascotVisibilityPreferenceModel> {
  struct ConstructionToken {};

 public:
  using ChangeObserver = std::function<void(MascotVisibilityPreferenceField)>;

  static constexpr std::string_view kCompositionUnavailableCode = "settingsCompositionUnavailable";

  // `presenter`: the mascot overlay's presenter, held weakly; none when the mascot has no presentation.
  static std::shared_ptr<MascotVisibilityPreferenceModel> create(boost::asio::any_io_executor mainExecutor,
                                                                 WayfernSettingsAccess access,
                                                                 std::weak_ptr<MascotOverlayUserVisibility> presenter);
  MascotVisibilityPreferenceModel(ConstructionToken, boost::asio::any_io_executor mainExecutor,
                                  WayfernSettingsAccess access, std::weak_ptr<MascotOverlayUserVisibility> presenter);

  // Follows the handle's states from now on; later calls do nothing.
  void startObserving();
  // Asks the handle to store the visibility (and, with `confirmHide`, that hiding was confirmed). A
  // call while one is saving is dropped, not queued; one that changes nothing does nothing.
  boost::asio::awaitable<void> setVisibility(bool visible, bool confirmHide);

  void addChangeObserver(ChangeObserver observer) { changeObservers_.push_back(std::move(observer)); }

  bool isVisible() const { return isVisible_; }
  bool hasConfirmedHide() const { return hasConfirmedHide_; }
  bool isSaving() const { return isSaving_; }
  const std::optional<std::string>& failureCode() const { return failureCode_; }

 private:
  static boost::asio::awaitable<void> observe(std::weak_ptr<MascotVisibilityPreferenceModel> weak,
                                              std::shared_ptr<WayfernSettingsHandle> handle);
  void apply(const WayfernSettingsState& state);
  void showValues(const WayfernSettingsValues& values);
  template <typename T>
  void assign(MascotVisibilityPreferenceField field, T& member, T value);

  const boost::asio::any_io_executor mainExecutor_;
  const WayfernSettingsAccess access_;
  const std::weak_ptr<MascotOverlayUserVisibility> presenter_;

  bool isVisible_ = true;
  bool hasConfirmedHide_ = false;
  bool isSaving_ = false;
  std::optional<std::string> failureCode_;
  std::optional<foundation::OwnedTask<void>> observationTask_;
  std::vector<ChangeObserver> changeObservers_;
};

}  // namespace wayfern
