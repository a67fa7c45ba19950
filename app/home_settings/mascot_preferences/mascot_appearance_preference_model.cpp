#include "app/home_settings/mascot_preferences/mascot_appearance_preference_model.hpp"

#include "foundation/concurrency/forwarded_call.hpp"

#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

namespace asio = boost::asio;
using AppearanceField = MascotAppearancePreferenceField;

std::expected<std::shared_ptr<MascotAppearancePreferenceModel>, HomeMascotAppearanceListFailure>
MascotAppearancePreferenceModel::create(asio::any_io_executor mainExecutor, WayfernSettingsAccess access,
                                        MascotAppearanceCatalog catalog,
                                        std::shared_ptr<MascotAppearanceModel> appearanceModel) {
  auto homeDefaults = HomeMascotAppearanceList::make(catalog.homeDefaultAppearances());
  if (!homeDefaults) return std::unexpected(homeDefaults.error());
  return std::make_shared<MascotAppearancePreferenceModel>(ConstructionToken{}, std::move(mainExecutor),
                                                           std::move(access), std::move(catalog),
                                                           std::move(appearanceModel), std::move(*homeDefaults));
}

MascotAppearancePreferenceModel::MascotAppearancePreferenceModel(ConstructionToken, asio::any_io_executor mainExecutor,
                                                                 WayfernSettingsAccess access,
                                                                 MascotAppearanceCatalog catalog,
                                                                 std::shared_ptr<MascotAppearanceModel> appearanceModel,
                                                                 HomeMascotAppearanceList homeDefaults)
    : mainExecutor_(std::move(mainExecutor)),
      access_(std::move(access)),
      catalog_(std::move(catalog)),
      appearanceModel_(std::move(appearanceModel)),
      selection_(catalog_.defaultAppearance()),
      homeAppearanceList_(homeDefaults),
      committedSelection_(catalog_.defaultAppearance()),
      committedHomeAppearances_(std::move(homeDefaults)) {}

void MascotAppearancePreferenceModel::startRestoration() {
  if (restorationStarted_) return;
  restorationStarted_ = true;
  foundation::spawnTask(mainExecutor_, restore(weak_from_this()), "mascot appearance restoration");
}

void MascotAppearancePreferenceModel::select(const MascotAppearanceID& id) {
  auto found = catalog_.appearance(id);
  if (!found || found->id == selection_.id) return;
  generation_ = foundation::Uuid::random();
  show(*found, homeAppearanceList_);
  pendingSelection_ = PendingSelection{generation_, std::move(*found), homeAppearanceList_};
  startWriter();
}

void MascotAppearancePreferenceModel::includeSelectionInHomeAppearances() {
  if (homeAppearanceList_.contains(selection_.id)) return;
  generation_ = foundation::Uuid::random();
  show(selection_, homeAppearanceList_.including(selection_));
  pendingSelection_ = PendingSelection{generation_, selection_, homeAppearanceList_};
  startWriter();
}

asio::awaitable<void> MascotAppearancePreferenceModel::restore(std::weak_ptr<MascotAppearancePreferenceModel> weak) {
  auto model = weak.lock();
  if (!model || !model->access_.handle()) co_return;
  const foundation::Uuid notedGeneration = model->generation_;
  const auto handle = model->access_.handle();
  model.reset();  // held weakly while the handle loads
  const WayfernSettingsState state = co_await handle->currentState(false);
  model = weak.lock();
  if (!model) co_return;
  // The snapshot of `ready` or the active one of `failed`; `idle` and a failure before any read have none.
  if (const WayfernSettingsSnapshot* snapshot = state.baseSnapshot()) model->applyRestored(snapshot->values, notedGeneration);
}

void MascotAppearancePreferenceModel::applyRestored(const WayfernSettingsValues& values,
                                                    const foundation::Uuid& notedGeneration) {
  if (!values.mascotAppearanceID || !values.homeMascotAppearanceIDs) {
    // Nothing stored yet: what is shown becomes the stored choice.
    if (generation_ == notedGeneration) queueCurrentValues(foundation::Uuid::random());
    return;
  }
  // Stored values the catalog no longer fits leave the defaults on screen, unwritten.
  auto appearance = catalog_.appearance(*values.mascotAppearanceID);
  if (!appearance) return;
  std::vector<MascotAppearanceDescriptor> homeAppearances;
  for (const auto& id : *values.homeMascotAppearanceIDs) {
    auto home = catalog_.appearance(id);
    if (!home) return;
    homeAppearances.push_back(std::move(*home));
  }
  auto homeList = HomeMascotAppearanceList::make(std::move(homeAppearances));
  if (!homeList) return;
  committedSelection_ = *appearance;
  committedHomeAppearances_ = *homeList;
  // A choice made meanwhile stays on screen: it is being written.
  if (generation_ == notedGeneration) show(std::move(*appearance), std::move(*homeList));
}

void MascotAppearancePreferenceModel::queueCurrentValues(const foundation::Uuid& generation) {
  generation_ = generation;
  pendingSelection_ = PendingSelection{generation_, selection_, homeAppearanceList_};
  startWriter();
}

void MascotAppearancePreferenceModel::startWriter() {
  if (writer_) return;  // the running writer takes the pending selection next
  writer_ = std::make_shared<WriterEnd>();
  foundation::spawnTask(mainExecutor_, persist(weak_from_this(), writer_), "mascot appearance persistence");
}

asio::awaitable<void> MascotAppearancePreferenceModel::finishPersisting() {
  // The writer is set and cleared on the main executor; the termination waits from another thread.
  auto waiting = foundation::awaitOn(mainExecutor_, waitForWriters(shared_from_this()));
  co_await std::move(waiting);
}

asio::awaitable<void> MascotAppearancePreferenceModel::waitForWriters(std::shared_ptr<MascotAppearancePreferenceModel> self) {
  while (self->writer_) {
    const auto running = self->writer_;
    co_await running->wait();
  }
}

asio::awaitable<void> MascotAppearancePreferenceModel::persist(std::weak_ptr<MascotAppearancePreferenceModel> weak,
                                                               std::shared_ptr<WriterEnd> end) {
  // Whoever waits for the writer is let go however it ends, the model gone too.
  struct EndOnExit {
    std::shared_ptr<WriterEnd> end;
    ~EndOnExit() { end->resolve({}); }
  } endOnExit{std::move(end)};
  for (;;) {
    auto model = weak.lock();
    if (!model) co_return;
    if (!model->pendingSelection_) {
      model->writer_.reset();
      co_return;
    }
    PendingSelection taken = std::move(*model->pendingSelection_);
    model->pendingSelection_.reset();
    const auto handle = model->access_.handle();
    if (!handle) {
      model->revertTo(taken.generation);
      continue;
    }
    model.reset();  // held weakly while the handle writes
    const auto saved = co_await handle->setMascotAppearance(taken.appearance.id, taken.homeAppearances.ids());
    model = weak.lock();
    if (!model) co_return;
    if (!saved) {
      model->revertTo(taken.generation);
    } else {
      model->committedSelection_ = std::move(taken.appearance);
      model->committedHomeAppearances_ = std::move(taken.homeAppearances);
    }
  }
}

void MascotAppearancePreferenceModel::revertTo(const foundation::Uuid& generation) {
  // A newer choice is pending and will be written: it stays.
  if (generation_ != generation) return;
  show(committedSelection_, committedHomeAppearances_);
}

void MascotAppearancePreferenceModel::show(MascotAppearanceDescriptor selection, HomeMascotAppearanceList homeAppearances) {
  selection_ = std::move(selection);
  appearanceModel_->setSelection(selection_);
  notify(AppearanceField::selection);
  if (homeAppearances == homeAppearanceList_) return;
  homeAppearanceList_ = std::move(homeAppearances);
  notify(AppearanceField::homeAppearanceList);
}

void MascotAppearancePreferenceModel::notify(MascotAppearancePreferenceField field) {
  const auto observers = changeObservers_;
  for (const auto& observer : observers) observer(field);
}

}  // namespace wayfern
