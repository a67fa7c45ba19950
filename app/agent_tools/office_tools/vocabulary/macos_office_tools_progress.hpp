#pragma once
// The stage an office tools installation run is in, as the installer reports it. A plain value, copied
// freely between threads.
#include <cstdint>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSOfficeToolsProgress {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    downloading,         // `received` bytes so far in the current attempt
    resumingDownload,    // a download continues from saved resume data
    waitingForInstaller, // another process holds the install lock
    waitingForNetwork,
    verifying,           // the archive, then the extracted tree
    extracting,
    checkingSignatures,
    preparingPlugin
  );

  Case kind = Case::verifying;
  std::int64_t received = 0;  // downloading only

  static MacOSOfficeToolsProgress downloading(std::int64_t received) { return {Case::downloading, received}; }
  static MacOSOfficeToolsProgress of(Case kind) { return {kind, 0}; }
  friend bool operator==(const MacOSOfficeToolsProgress&, const MacOSOfficeToolsProgress&) = default;
};

}  // namespace wayfern
