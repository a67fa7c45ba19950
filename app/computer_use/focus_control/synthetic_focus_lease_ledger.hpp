#pragma once
// MacOSComputerSyntheticFocusLeaseLedger: who holds the background focus lease of each process. At
// most one entry per process; an entry is given back only by the lease that took it, for exactly the
// window it took it for.
#include <cstdint>
#include <map>
#include <optional>

#include "foundation/text/uuid.hpp"

namespace wayfern {

struct MacOSComputerSyntheticFocusScope {
  std::int32_t processID = 0;
  std::uint32_t windowID = 0;
  friend bool operator==(const MacOSComputerSyntheticFocusScope&, const MacOSComputerSyntheticFocusScope&) = default;
};

class MacOSComputerSyntheticFocusLeaseLedger {
 public:
  struct Entry {
    foundation::Uuid leaseID;
    MacOSComputerSyntheticFocusScope scope;
  };

  // None when it is taken; else the scope of the entry that holds the process, whatever its window.
  std::optional<MacOSComputerSyntheticFocusScope> acquire(const foundation::Uuid& leaseID,
                                                          const MacOSComputerSyntheticFocusScope& scope);
  bool isCurrent(const foundation::Uuid& leaseID, const MacOSComputerSyntheticFocusScope& scope) const;
  // True when it removed the entry (only a current one).
  bool release(const foundation::Uuid& leaseID, const MacOSComputerSyntheticFocusScope& scope);
  std::size_t size() const { return entriesByProcessID_.size(); }

 private:
  std::map<std::int32_t, Entry> entriesByProcessID_;
};

}  // namespace wayfern
