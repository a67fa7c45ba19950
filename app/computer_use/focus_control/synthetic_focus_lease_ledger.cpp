#include "app/computer_use/focus_control/synthetic_focus_lease_ledger.hpp"

namespace wayfern {

std::optional<MacOSComputerSyntheticFocusScope> MacOSComputerSyntheticFocusLeaseLedger::acquire(
    const foundation::Uuid& leaseID, const MacOSComputerSyntheticFocusScope& scope) {
  const auto [entry, inserted] = entriesByProcessID_.try_emplace(scope.processID, Entry{leaseID, scope});
  if (!inserted) return entry->second.scope;
  return std::nullopt;
}

bool MacOSComputerSyntheticFocusLeaseLedger::isCurrent(const foundation::Uuid& leaseID,
                                                       const MacOSComputerSyntheticFocusScope& scope) const {
  const auto entry = entriesByProcessID_.find(scope.processID);
  return entry != entriesByProcessID_.end() && entry->second.leaseID == leaseID && entry->second.scope == scope;
}

bool MacOSComputerSyntheticFocusLeaseLedger::release(const foundation::Uuid& leaseID,
                                                     const MacOSComputerSyntheticFocusScope& scope) {
  if (!isCurrent(leaseID, scope)) return false;
  entriesByProcessID_.erase(scope.processID);
  return true;
}

}  // namespace wayfern
