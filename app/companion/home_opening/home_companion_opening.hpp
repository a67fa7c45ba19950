#pragma once
// What the home window's open button asks of the companions: open one, or bring forward the one already
// open, for the window the companion side picks, and say afterwards why none showed when none did. The
// home window holds it only while companions can be opened; without one its open action is reported as
// blocked. Main thread only.
#include <functional>
#include <optional>

namespace wayfern {

// Why an open the person asked for showed no companion, for the home window to say.
struct HomeCompanionOpenRefusal {
  enum class Reason {
    noWindowBeside,  // no window of another application the companion can follow is on the screen
    // The window in front that another application shows was passed over, for this reason:
    windowTooNarrow,        // narrower than `minimumWidth`
    windowOutsideDisplays,  // on no screen
    windowWithoutControls,  // neither closes nor minimizes, nor is maximized (a panel, a splash screen)
    windowUnreadable,       // its application did not say, over accessibility, what window it is
    openingFailed,          // a window was chosen, but the companion could not open or come forward beside it
  };
  Reason reason = Reason::openingFailed;
  // For `windowTooNarrow`, in pixels.
  double minimumWidth = 0;
  friend bool operator==(const HomeCompanionOpenRefusal&, const HomeCompanionOpenRefusal&) = default;
};

class HomeCompanionOpening {
 public:
  virtual ~HomeCompanionOpening() = default;
  // `settled` is called once the open has ended (none when it showed the companion); an open asked for
  // while another runs is refused and never settles.
  virtual void openCompanion(std::function<void(std::optional<HomeCompanionOpenRefusal>)> settled) = 0;
};

}  // namespace wayfern
