#pragma once
// The home window's root view. It shows, from the inside out: while launching only a progress indicator;
// once ready a scrolled 700-wide column of the runtime recovery view, the warnings, the hero and the
// sections (the permission card while a permission is missing, the mascot picker while its service is
// available, the recent conversations unless they are empty while the runtime cannot give any); behind
// it the background, over it the account controls at the top trailing corner and the permission gate.
//
// Every input is a complete snapshot (`setState`); the widgets of other areas (the account controls, the
// recent conversations section, the recovery view) are handed in and kept. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/home_opening/home_companion_opening.hpp"
#include "app/shared_ui/style/wayfern_color.hpp"
#include "app/shared_ui/widgets/application_icon_drag_view.hpp"
#include "app/home/gates/home_permission_gates.hpp"
#include "app/home/widgets/home_mascot_picker_model.hpp"
#include "app/home/widgets/home_sections.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace wayfern {

enum class HomeRuntimeLaunchPhase { notStarted, starting, ready, stopping, stopped, failed, unavailable };

struct HomeViewState {
  bool isLaunching = false;
  WayfernLanguage language = WayfernLanguage::english;
  bool mascotPresentationFailed = false;  // failed to compose or to start
  bool modelCatalogLoadFailed = false;
  HomeRuntimeLaunchPhase runtimeLaunchPhase = HomeRuntimeLaunchPhase::notStarted;
  std::size_t recentThreadCount = 0;
  bool hasHomeCompanionOpenController = false;
  // Why the last Open showed no companion, said under the button until the next Open.
  std::optional<HomeCompanionOpenRefusal> companionOpenRefusal;
  std::optional<std::string> shortcutTitle;
  bool isMascotVisible = true;
  bool isMascotVisibilitySaving = false;
  std::string applicationURL;                     // the package's file URL
  std::string resourcesDirectory;                 // the package's resources, where its images are
};

struct HomeViewActions {
  std::function<void()> openWayfern;
  std::function<void()> openShortcutSettings;
};

// The widgets other areas build for the home window; each may be none.
struct HomeViewParts {
  GtkWidget* accountControls = nullptr;
  GtkWidget* recoveryView = nullptr;
  // Rebuilt by its owner with the threads `visibleRecentThreadCount` allows.
  GtkWidget* recentSection = nullptr;
  // None while the appearance service is unavailable: no mascot picker.
  HomeMascotPickerModel* mascotPicker = nullptr;
};

// How many recent threads the recent card is given: 3 while a permission is missing, else 6.
std::size_t visibleRecentThreadCount(std::size_t available, const SystemPermissionSnapshot& snapshot);
// The warnings' keys in order: the window attachment first, then the models.
std::vector<std::string> homeRuntimeWarningKeys(const HomeViewState& state);
// Whether the recent card is shown.
bool showsRecentSection(const HomeViewState& state, const SystemPermissionSnapshot& snapshot);
// What the home window says under its Open of why the last one showed no companion; none when it did.
std::optional<std::string> homeCompanionOpenNotice(std::optional<HomeCompanionOpenRefusal> refusal, WayfernLanguage language);
// While trust is missing the open action raises the Accessibility gate, so it stays enabled.
bool isOpenEnabled(const HomeViewState& state, const SystemPermissionSnapshot& snapshot);

class HomeView {
 public:
  HomeView(HomePermissionGates& gates, const HomePermissionModel& permissions, HomeViewActions actions, HomeViewParts parts);
  ~HomeView();
  HomeView(const HomeView&) = delete;
  HomeView& operator=(const HomeView&) = delete;

  GtkWidget* widget() const { return root_; }
  void setState(HomeViewState state);
  const HomeViewState& state() const { return state_; }
  // What the window reads in: the state's language, or English where that one lacks a text of the window.
  WayfernLanguage language() const;
  // The column and the gate overlay, for tests.
  GtkWidget* column() const { return column_; }
  GtkWidget* gateLayer() const { return gateLayer_; }
  // The mascot gallery's window while it is presented.
  GtkWindow* galleryWindow() const { return galleryWindow_; }

 private:
  void rebuild();
  void rebuildGate();
  // The gate icon for the current package URL.
  GtkWidget* gateIcon();
  GtkWidget* makePetPicker();
  // The hero's shortcut hint: reported, then the settings open on the shortcut.
  void openShortcutSettings() const;
  void followGalleryPresentation();

  HomePermissionGates& gates_;
  const HomePermissionModel& permissions_;
  HomeViewActions actions_;
  HomeViewParts parts_;
  HomeViewState state_;
  std::uint64_t gatesObserver_ = 0;
  GtkWidget* root_ = nullptr;
  GtkWidget* background_ = nullptr;
  GtkWidget* content_ = nullptr;
  GtkWidget* column_ = nullptr;
  GtkWidget* gateLayer_ = nullptr;
  GtkWindow* galleryWindow_ = nullptr;
  // The package's icon the gates offer to drag, kept across their rebuilds: the same URL is not looked
  // up again.
  std::unique_ptr<ApplicationIconDragView> gateIcon_;
};

}  // namespace wayfern
