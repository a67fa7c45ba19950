#pragma once
// MacOSCompanionPresenter: turns the companion surface's ordered directives into the companion panel on
// the X11 desktop, directly above the target window (normal level, restacked on the target's frame
// window) or floating (above managed windows) while the target's application is active and nothing
// covers it. Every change is read back from the X server: frame within a point, visibility, level,
// neither active window nor the target. It owns the panel from its creation until dismissal. Its steps
// are split by concern: directive application, showing and framing, target state and focus, desktop
// re-assertion, full-screen tiles, a file chooser over the target. Main thread only.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "app/companion/model/presentation/companion_desktop_reassertion_rules.hpp"
#include "app/companion/model/presentation/companion_presenting.hpp"
#include "app/owned_windows/macos_attached_surface_frame_committer.hpp"
#include "app/owned_windows/owned_window_registry.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel.hpp"
#include "app/companion/panels/companion_panel/macos_companion_window_orderer.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "platform/desktop/managed_space_window_lists.hpp"

namespace wayfern {

class FullscreenTilePanel;        // app/companion/fullscreen_tiles
class MacOSFullscreenTileBridge;  // app/companion/fullscreen_tiles

// The companion's views the panel's chrome hosts; the presenter keeps a reference to each until it goes.
struct MacOSCompanionPresenterViews {
  GtkWidget* header = nullptr;   // the header row's content
  GtkWidget* content = nullptr;  // the conversation content
  GtkWidget* overlay = nullptr;  // the history popover layer; may be none
};

// What the presenter reads the desktop with and moves the panel by.
struct MacOSCompanionPresenterServices {
  MacOSAttachedSurfaceFrameCommitter* frameCommitter = nullptr;  // the process's one; none: ordinary moves only
  std::shared_ptr<OnScreenWindowOrderingSource> windowOrderingSource;  // required: a presenter refuses none
  std::shared_ptr<WindowManagedDisplayProviding> managedDisplaySource;
  std::shared_ptr<DesktopTopologyProviding> topologyProvider;
  MacOSCompanionWindowOrderer windowOrderer;
  std::shared_ptr<MacOSFullscreenTileBridge> fullscreenTileBridge;  // none: no tile is ever entered
  std::function<double()> topLeftReferenceMaxY;  // the primary display's maximum y
  OwnedWindowRegistry* registry = nullptr;       // the process's registry of our attached panels
  // The windows on the user's desktops, which tell an ordinary window from an overlay; none: unknown.
  std::shared_ptr<platform::ManagedSpaceWindowLists> managedSpaceWindowLists;
  // The tile side of a new panel: its toolkit tile methods and full-screen exit notifications.
  std::function<std::shared_ptr<FullscreenTilePanel>(MacOSCompanionPanel&)> fullscreenTilePanelOf;
};

struct MacOSCompanionPresenterConfiguration {
  std::shared_ptr<CompanionAttachmentExecutionGate> executionGate;
  MacOSCompanionPresenterViews views;
  MacOSCompanionPresenterServices services;
};

class MacOSCompanionPresenter final : public CompanionPresenting {
 public:
  // The postconditions' tolerance: origin and size within one point; a frame change compares the size
  // within it and the origin exactly.
  static constexpr double kFrameTolerance = 1.0;

  // The surface is the gate's scope's; the cursor starts with nothing accepted, the target's application
  // inactive and not occluded, no panel and no interaction handler.
  explicit MacOSCompanionPresenter(MacOSCompanionPresenterConfiguration configuration);
  // The panel's window goes with it; dismissal is the orderly end, checked on the X server.
  ~MacOSCompanionPresenter() override;
  MacOSCompanionPresenter(const MacOSCompanionPresenter&) = delete;
  MacOSCompanionPresenter& operator=(const MacOSCompanionPresenter&) = delete;

  // CompanionPresenting.
  void setInteractionHandler(std::function<void(const CompanionPanelInteraction&)> handler) override;
  CompanionPresentationStep applyDirective(const CompanionSurfaceDirective& directive) override;
  boost::asio::awaitable<CompanionPresentationStep> applyFullscreenTileDirective(
      CompanionSurfaceDirective directive) override;
  CompanionFullscreenTileBridgePhase fullscreenTileBridgePhase() const override;
  CompanionPresentationStep requestFullscreenTileExit(const CompanionFullscreenTileExitRequest& request) override;
  boost::asio::awaitable<std::expected<CompanionFullscreenTileExitEvidence, CompanionPresentationFailure>>
  awaitFullscreenTileExit() override;
  boost::asio::awaitable<CompanionPresentationStep> closeFullscreenTile() override;
  boost::asio::awaitable<CompanionPresentationStep> revalidateDesktopAttachment() override;
  CompanionPresentationStep makeDesktopPanelKey() override;
  CompanionPresentationStep updateTargetApplicationState(CompanionTargetApplicationState state) override;
  std::expected<double, CompanionPresentationFailure> visibleContentWidth(
      CompanionPresentationMode expectedMode) const override;
  std::optional<CompanionDesktopPanelLevel> visibleDesktopPanelLevel() const override;
  CompanionPresentationStep dismiss() override;

  // Puts the visible desktop panel back where its directive and the window order say, without a new
  // directive (macos_companion_presenter_reassertion.cpp).
  boost::asio::awaitable<std::expected<CompanionDesktopReassertionOutcome, CompanionPresentationFailure>>
  reassertDesktopPresentation();

  // What tests and the other presenter steps read.
  MacOSCompanionPanel* ownedPanel() const { return owned_ ? owned_->panel.get() : nullptr; }
  const CompanionSurfaceDirective* ownedDirective() const { return owned_ ? &owned_->directive : nullptr; }
  const SurfaceCommandCursor& commandCursor() const { return commandCursor_; }
  CompanionTargetApplicationState targetApplicationState() const { return target_.applicationState; }
  bool targetIsOccluded() const { return target_.isOccluded; }
  // Whether a file chooser asked from the panel is up over the target (it then neither floats nor is
  // re-asserted over the chooser).
  bool showsChooserOverPanel() const { return chooserOverPanel_; }

 private:
  friend struct MacOSCompanionPresenterReassertion;  // macos_companion_presenter_reassertion.cpp
  friend struct MacOSCompanionPresenterFullscreen;   // macos_companion_presenter_fullscreen.cpp

  struct OwnedPanel {
    std::unique_ptr<MacOSCompanionPanel> panel;
    // The last directive shown or hidden with it (a show records it before its postconditions).
    CompanionSurfaceDirective directive;
  };
  struct TargetState {
    CompanionTargetApplicationState applicationState = CompanionTargetApplicationState::inactive;
    bool isOccluded = false;  // an ordinary window covers the target or the panel
  };

  // Directive application (macos_companion_presenter.cpp).
  CompanionPresentationStep hidePanel(const CompanionSurfaceDirective& directive);
  CompanionPresentationStep closePanel(MacOSCompanionPanel& panel, const SurfaceCommandID& commandID);
  void installInteractionRelay(MacOSCompanionPanel& panel);
  void relay(const CompanionPanelInteraction& interaction) const;

  // The file chooser over the target (macos_companion_presenter_chooser.cpp).
  void installChooserListener(MacOSCompanionPanel& panel);
  void chooserOpened();
  void chooserClosed();

  // Showing, framing, ordering and checking (macos_companion_presenter_showing.cpp).
  std::expected<std::optional<CompanionDisplayViewport>, CompanionPresentationFailure> resolveDisplayViewport(
      const CompanionSurfaceDirective& directive, CompanionPresentationMode mode) const;
  CompanionPresentationStep showPanel(const CompanionSurfaceDirective& directive, CompanionPresentationMode mode);
  std::expected<std::unique_ptr<MacOSCompanionPanel>, CompanionPresentationFailure> makePanel(
      const CompanionSurfaceDirective& directive, CompanionPresentationMode mode,
      const std::optional<CompanionDisplayViewport>& viewport);
  void applyPanelFrame(const std::optional<CompanionDisplayViewport>& viewport, MacOSCompanionPanel& panel,
                       const AppKitGlobalRect& frame) const;
  // Floating while the target's application is active, nothing covers it and no chooser is up.
  bool panelFloats() const;
  // Whether it floats, from the target's state; level 0 is taken directly above the directive's target.
  std::expected<bool, CompanionPresentationFailure> applyLevelAndAppearance(MacOSCompanionPanel& panel,
                                                                            const CompanionSurfaceDirective& directive);
  // Level 3 (floating) or 0 (directly above the directive's target), read back.
  CompanionPresentationStep setPanelLevel(MacOSCompanionPanel& panel, std::int64_t level,
                                          const CompanionSurfaceDirective& directive) const;
  CompanionPresentationStep orderPanel(MacOSCompanionPanel& panel, const CompanionSurfaceDirective& directive);
  CompanionPresentationStep verifyPresentation(const MacOSCompanionPanel& panel,
                                               const CompanionSurfaceDirective& directive) const;
  // Re-assertion's test after each wait: still this panel, command and target state, visible, on the desktop.
  bool isPresentingCommand(const MacOSCompanionPanel& panel, const SurfaceCommandID& commandID,
                           CompanionTargetApplicationState state) const;

  // Full-screen tiles (macos_companion_presenter_fullscreen.cpp): the exit observers of a new panel, and
  // the width of the tile the owned panel is in.
  void installFullscreenExitObservers(MacOSCompanionPanel& panel);
  void removeFullscreenExitObservers();
  std::expected<double, CompanionPresentationFailure> fullscreenTileContentWidth() const;

  // Target state, key focus and content width (macos_companion_presenter_target_state.cpp).
  CompanionPresentationStep focusPanelForDesktopInteraction();
  std::optional<CompanionDesktopPanelLevel> desktopPanelLevel() const;

  SurfaceID surfaceID_;
  std::shared_ptr<CompanionAttachmentExecutionGate> executionGate_;
  MacOSCompanionPresenterViews views_;
  MacOSCompanionPresenterServices services_;
  SurfaceCommandCursor commandCursor_;
  std::optional<OwnedPanel> owned_;
  TargetState target_;
  bool chooserOverPanel_ = false;
  std::function<void(const CompanionPanelInteraction&)> interactionHandler_;
  // Each removes one full-screen exit observer of the owned panel.
  std::vector<std::function<void()>> fullscreenNotificationObservers_;
  std::shared_ptr<FullscreenTilePanel> fullscreenTilePanel_;  // the owned panel's tile side, if it has one
  // Held weakly by each panel's callbacks: an interaction after the presenter went is dropped.
  std::shared_ptr<MacOSCompanionPresenter*> self_;
};

}  // namespace wayfern
