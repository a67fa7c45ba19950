#pragma once
// What the home window's open button asks of the companions: open one, or bring forward the one already
// open, for the window the companion side picks, and say afterwards why none showed when none did. The
// home window holds it only while companions can be opened; without one its open action is reported as
// blocked. Main thread only.
#include <functional>
#include <optional>

namespace wayfern {

// Why an open the person asked for showed no companion, for the home window to say.
enum class HomeCompanionOpenRefusal {
  noWindowBeside,  // no window of another application the companion can follow is on the screen
  openingFailed,   // a window was chosen, but the companion could not open or come forward beside it
};

class HomeCompanionOpening {
 public:
  virtual ~HomeCompanionOpening() = default;
  // `settled` is called once the open has ended (none when it showed the companion); an open asked for
  // while another runs is refused and never settles.
  virtual void openCompanion(std::function<void(std::optional<HomeCompanionOpenRefusal>)> settled) = 0;
};

}  // namespace wayfern
