#pragma once
// MacOSComputerAgentWindowActivation: the window activations of the agent's input, over the desktop's,
// which keep the agent from taking the keyboard back from the person. Once the agent has put a window
// in front during a turn, or sent its input to one it found in front, one of this application's own
// windows holding the focus got it from the person (the agent never activates ours over its target):
// they took the keyboard over, and every
// later activation of another application's window is refused (`kTakenOverByUserStatus`) until the
// turn ends, so the agent's input never brings its target back over the window the person types in.
// A window the agent finds already active needs no activation and is not refused: the person may give
// the target back by clicking it.
//
// The turn's end (`endTurn`: the person has sent their next message) gives the agent the foreground
// again. There is one person at one keyboard: the end of any turn ends the takeover.
//
// The person's keyboard, when a window of ours holds it, is kept by a keeper the foreground input goes
// through (person_focus_keeper.hpp): it waits while they type and gives the keyboard back after.
//
// Calls block like the desktop's (at most its call time-out each); safe from any thread.
#include <cstdint>
#include <mutex>
#include <optional>

#include "app/computer_use/input/foreground/person_focus_keeper.hpp"
#include "platform/desktop/window_activation.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

class MacOSComputerAgentWindowActivation final : public platform::WindowActivation {
 public:
  // Apart from every status of the desktop's (X11 error codes and its own 1000s).
  static constexpr std::int32_t kTakenOverByUserStatus = 2001;

  // All must outlive it; `ownProcessID` owns this application's windows.
  MacOSComputerAgentWindowActivation(platform::WindowActivation& desktop, platform::WindowListQueries& windows,
                                     std::int32_t ownProcessID)
      : desktop_(desktop), windows_(windows), ownProcessID_(ownProcessID) {}

  std::optional<std::uint32_t> activeWindow() override { return desktop_.activeWindow(); }
  // `kTakenOverByUserStatus` when the person has the keyboard; otherwise the desktop's answer.
  std::int32_t activateWindow(std::uint32_t windowID) override;

  // The agent's input goes to `windowID`, found active without an activation.
  void inputGoesTo(std::uint32_t windowID);
  void endTurn();

  // Set once, before any input: the keeper outlives this.
  void keepPersonFocusWith(MacOSComputerPersonFocusKeeper& keeper) { keeper_ = &keeper; }
  // Nothing when the person's keyboard is not kept.
  MacOSComputerPersonFocusKeeper* personFocus() const { return keeper_; }
  // The process that owns the window; nothing when the window list has no single valid record of it.
  std::optional<std::int32_t> ownerOf(std::uint32_t windowID);

 private:
  bool isOwn(std::uint32_t windowID);

  platform::WindowActivation& desktop_;
  platform::WindowListQueries& windows_;
  const std::int32_t ownProcessID_;
  MacOSComputerPersonFocusKeeper* keeper_ = nullptr;
  std::mutex mutex_;
  // Counts the turns ended, so that an activation that outlived its turn leaves the next one alone.
  std::uint64_t turn_ = 0;
  // The window the agent last put in front, or found there, in this turn.
  std::optional<std::uint32_t> agentFront_;
  bool takenOver_ = false;
};

}  // namespace wayfern
