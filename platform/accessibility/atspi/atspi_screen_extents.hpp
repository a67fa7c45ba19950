#pragma once
// Window-relative extents of a batch's elements read in screen coordinates. GTK 3 measures an element's
// window coordinates as its screen coordinates less its toplevel's origin, asking the X server for both
// origins: two round trips per element where screen coordinates take one, and on a list of 4,000 cells
// that was a third of the read. So the elements of one toplevel are read in screen coordinates, and the
// toplevel's offset from a few of them read both ways at the batch's start and again at its end: where
// those agree, the window-relative extents the reads take are made from the screen ones; a toplevel that
// moved meanwhile, or whose samples measured nothing, has its elements read again in window coordinates.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility/atspi/atspi_object_reads.hpp"
#include "platform/accessibility/atspi/atspi_replies.hpp"

namespace platform {

class AtspiScreenExtents {
 public:
  explicit AtspiScreenExtents(AtspiReplies& replies) : replies_(replies) {}

  // The extents of `object`, which sits on `toplevel` (a window or an open popup, never itself), to ask.
  void add(const AtspiObject& object, const AtspiObject& toplevel, std::chrono::milliseconds timeout);
  // Asks the extents added: a toplevel's elements in screen coordinates between its two samples, or in
  // window coordinates where they are too few to pay for the samples.
  void request();
  // Once the batch's calls are in: gives each element its window-relative extents, or asks them of it in
  // window coordinates for the next collect where its toplevel's offset did not hold.
  void resolve();

 private:
  struct Toplevel {
    std::vector<AtspiObject> elements;
    std::chrono::milliseconds timeout{0};
  };

  static std::vector<AtspiObject> samplesOf(const Toplevel& group);
  // The toplevel's origin on the screen, where every sample that measured something agrees on it.
  std::optional<std::pair<std::int32_t, std::int32_t>> heldOffsetOf(const Toplevel& group) const;

  AtspiReplies& replies_;
  // By the toplevel's peer and path, in the order first met.
  std::map<std::pair<std::string, std::string>, Toplevel> toplevels_;
};

// Asks an object's window-relative extents in `coordinates` (windowCoordinatesOf its toolkit).
void requestWindowExtents(AtspiReplies& replies, const AtspiObject& object, std::uint32_t coordinates,
                          std::chrono::milliseconds timeout);

}  // namespace platform
