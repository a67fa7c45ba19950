#pragma once
// MascotAppearancePreferenceModel: which appearance the mascot wears and which seven the home window
// offers. A choice shows at once (here and on the mascot's appearance model) and is written through
// the settings handle in the background, one write at a time with only the newest choice waiting; a
// failed write puts the stored values back on screen unless a newer choice is on its way. At start the
// stored choice is restored, unless the person has chosen meanwhile. Main executor only.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "app/home_settings/mascot_appearance_catalog/home_mascot_appearance_list.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_catalog.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_model.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// `selection` is told of every assignment, `homeAppearanceList` only of a different list.
FOUNDATION_NAMED_ENUM(MascotAppearancePreferenceField, selection, homeAppearanceList);

class MascotAppearancePreferenceModel final : public std::enable_shared_from_this<MascotAppearancePreferenceModel> {
  struct ConstructionToken {};

 public:
  using ChangeObserver = std::function<void(MascotAppearancePreferenceField)>;

  struct PendingSelection {
    foundation::Uuid generation;
    MascotAppearanceDescriptor appearance;
    HomeMascotAppearanceList homeAppearances;
  };

  // Starts on the catalog's default appearance and home defaults; fails when those are no home list.
  static std::expected<std::shared_ptr<MascotAppearancePreferenceModel>, HomeMascotAppearanceListFailure> create(
      boost::asio::any_io_executor mainExecutor, WayfernSettingsAccess access, MascotAppearanceCatalog catalog,
      std::shared_ptr<MascotAppearanceModel> appearanceModel);
  MascotAppearancePreferenceModel(ConstructionToken, boost::asio::any_io_executor mainExecutor,
                                  WayfernSettingsAccess access, MascotAppearanceCatalog catalog,
                                  std::shared_ptr<MascotAppearanceModel> appearanceModel,
                                  HomeMascotAppearanceList homeDefaults);

  // Reads the stored choice once and shows it; with nothing stored yet, stores what is shown. Later
  // calls do nothing.
  void startRestoration();
  // The person picked an appearance: an ID the catalog lacks, or the one already chosen, changes nothing.
  void select(const MascotAppearanceID& id);
  // The gallery closed: a chosen appearance not on the home list goes first on it, the last one drops off.
  void includeSelectionInHomeAppearances();

  // Ends once no choice is being written: a writer running now, and any it hands on to, has finished.
  // Termination waits here so that a choice made just before quitting is on disk. Any executor.
  boost::asio::awaitable<void> finishPersisting();

  void addChangeObserver(ChangeObserver observer) { changeObservers_.push_back(std::move(observer)); }

  const std::vector<MascotAppearanceDescriptor>& appearances() const { return catalog_.appearances(); }
  // Never changes after creation: readable from any thread.
  const MascotAppearanceCatalog& catalog() const { return catalog_; }
  const MascotAppearanceDescriptor& selection() const { return selection_; }
  const HomeMascotAppearanceList& homeAppearanceList() const { return homeAppearanceList_; }
  const std::shared_ptr<MascotAppearanceModel>& appearanceModel() const { return appearanceModel_; }

 private:
  static boost::asio::awaitable<void> restore(std::weak_ptr<MascotAppearancePreferenceModel> weak);
  static boost::asio::awaitable<void> waitForWriters(std::shared_ptr<MascotAppearancePreferenceModel> self);
  using WriterEnd = foundation::SharedOutcome<std::monostate>;
  static boost::asio::awaitable<void> persist(std::weak_ptr<MascotAppearancePreferenceModel> weak,
                                              std::shared_ptr<WriterEnd> end);
  void applyRestored(const WayfernSettingsValues& values, const foundation::Uuid& notedGeneration);
  void queueCurrentValues(const foundation::Uuid& generation);
  void startWriter();
  void revertTo(const foundation::Uuid& generation);
  void show(MascotAppearanceDescriptor selection, HomeMascotAppearanceList homeAppearances);
  void notify(MascotAppearancePreferenceField field);

  const boost::asio::any_io_executor mainExecutor_;
  const WayfernSettingsAccess access_;
  const MascotAppearanceCatalog catalog_;
  const std::shared_ptr<MascotAppearanceModel> appearanceModel_;

  MascotAppearanceDescriptor selection_;
  HomeMascotAppearanceList homeAppearanceList_;
  MascotAppearanceDescriptor committedSelection_;
  HomeMascotAppearanceList committedHomeAppearances_;
  foundation::Uuid generation_ = foundation::Uuid::random();
  std::optional<PendingSelection> pendingSelection_;
  // Set while the writer runs (it picks up each pending selection in turn), resolved as it ends.
  std::shared_ptr<WriterEnd> writer_;
  bool restorationStarted_ = false;
  std::vector<ChangeObserver> changeObservers_;
};

}  // namespace wayfern
