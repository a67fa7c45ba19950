#include "app/home_settings/mascot_preferences/mascot_visibility_preference_model.hpp"

namespace wayfern {

namespace asio = boost::asio;
using VisibilityField = MascotVisibilityPreferenceField;

std::shared_ptr<MascotVisibilityPreferenceModel> MascotVisibilityPreferenceModel::create(
    asio::any_io_executor mainExecutor, WayfernSettingsAccess access,
    std::weak_ptr<MascotOverlayUserVisibility> presenter) {
  return std::make_shared<MascotVisibilityPreferenceModel>(ConstructionToken{}, std::move(mainExecutor),
                                                           std::move(access), std::move(presenter));
}

MascotVisibilityPreferenceModel::MascotVisibilityPreferenceModel(ConstructionToken, asio::any_io_executor mainExecutor,
                                                                 WayfernSettingsAccess access,
                                                                 std::weak_ptr<MascotOverlayUserVisibility> presenter)
    : mainExecutor_(std::move(mainExecutor)), access_(std::move(access)), presenter_(std::move(presenter)) {}

void MascotVisibilityPreferenceModel::startObserving() {
  if (observationTask_) return;
  const auto& handle = access_.handle();
  if (!handle) {
    assign(VisibilityField::failureCode, failureCode_, std::optional<std::string>(kCompositionUnavailableCode));
    return;
  }
  observationTask_.emplace(mainExecutor_, observe(weak_from_this(), handle));
}

asio::awaitable<void> MascotVisibilityPreferenceModel::observe(std::weak_ptr<MascotVisibilityPreferenceModel> weak,
                                                               std::shared_ptr<WayfernSettingsHandle> handle) {
  // Loads first when the handle is idle; the stream then starts with the loaded state.
  const auto states = co_await handle->stateUpdates();
  while (const auto state = co_await states->next()) {
    const auto model = weak.lock();
    if (!model) co_return;
    model->apply(*state);
  }
}

void MascotVisibilityPreferenceModel::apply(const WayfernSettingsState& state) {
  switch (state.kind()) {
    case WayfernSettingsState::Case::ready:
      showValues(state.baseSnapshot()->values);
      assign(VisibilityField::failureCode, failureCode_, std::optional<std::string>());
      return;
    case WayfernSettingsState::Case::failed:
      if (const WayfernSettingsSnapshot* active = state.baseSnapshot()) showValues(active->values);
      assign(VisibilityField::failureCode, failureCode_, std::optional<std::string>(state.failure()->code()));
      return;
    case WayfernSettingsState::Case::idle:
      return;
  }
}

void MascotVisibilityPreferenceModel::showValues(const WayfernSettingsValues& values) {
  assign(VisibilityField::isVisible, isVisible_, values.isMascotVisible);
  assign(VisibilityField::hasConfirmedHide, hasConfirmedHide_, values.hasConfirmedMascotHide);
  if (const auto presenter = presenter_.lock()) presenter->setUserVisible(isVisible_);
}

asio::awaitable<void> MascotVisibilityPreferenceModel::setVisibility(bool visible, bool confirmHide) {
  if (isSaving_) co_return;
  const bool addsConfirmation = confirmHide && !hasConfirmedHide_;
  if (visible == isVisible_ && !addsConfirmation) co_return;
  const auto& handle = access_.handle();
  if (!handle) {
    assign(VisibilityField::failureCode, failureCode_, std::optional<std::string>(kCompositionUnavailableCode));
    co_return;
  }
  const auto self = shared_from_this();  // the model outlives its own save
  assign(VisibilityField::isSaving, isSaving_, true);
  assign(VisibilityField::failureCode, failureCode_, std::optional<std::string>());
  // The stored values come back through the observation, which also tells the presenter.
  const auto saved = co_await handle->setMascotVisibility(visible, confirmHide);
  if (!saved) assign(VisibilityField::failureCode, failureCode_, std::optional<std::string>(saved.error().code()));
  assign(VisibilityField::isSaving, isSaving_, false);
}

template <typename T>
void MascotVisibilityPreferenceModel::assign(MascotVisibilityPreferenceField field, T& member, T value) {
  if (member == value) return;
  member = std::move(value);
  const auto observers = changeObservers_;
  for (const auto& observer : observers) observer(field);
}

}  // namespace wayfern
