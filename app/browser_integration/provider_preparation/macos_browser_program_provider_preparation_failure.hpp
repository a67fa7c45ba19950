#pragma once
// Every refusal of the provider executable's validation and preparation: what failed, the path it is
// about, and the stage word with its detail. The kind's text is a stable code other parts show.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSBrowserProgramProviderPreparationFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Kind,
    applicationSupportUnavailable,
    directoryInvalid,
    directoryCreationFailed,
    sourceMissing,
    sourceSymbolicLink,
    sourceNotRegular,
    sourceNotExecutable,
    sourceOwnerMismatch,
    sourceChangedDuringValidation,
    digestFailed,
    machOInvalid,  // the executable's header; the name is kept as the stable code for ELF files too
    architectureMissing,
    signatureInvalid,
    hardenedRuntimeMissing,
    copyFailed,
    permissionUpdateFailed,
    moveFailed,
    destinationInvalid
  );

  Kind kind = Kind::sourceMissing;
  std::string path;
  std::string reason;

  // "<kind> at <path>: <reason>", for logs and the owned browser runtime's launch failure.
  std::string description() const;
  friend bool operator==(const MacOSBrowserProgramProviderPreparationFailure&,
                         const MacOSBrowserProgramProviderPreparationFailure&) = default;
};

std::string_view text(MacOSBrowserProgramProviderPreparationFailure::Kind kind);
// The kind whose text this is exactly; nothing for any other text.
std::optional<MacOSBrowserProgramProviderPreparationFailure::Kind> providerPreparationFailureKind(std::string_view text);

}  // namespace wayfern
