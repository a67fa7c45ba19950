#pragma once
// What the home window's open button asks of the companions: open one, or bring forward the one already
// open, for the window the companion side picks. The home window holds it only while companions can be
// opened; without one its open action is reported as blocked. Main thread only.

namespace wayfern {

class HomeCompanionOpening {
 public:
  virtual ~HomeCompanionOpening() = default;
  virtual void openCompanion() = 0;
};

}  // namespace wayfern
