#pragma once
// Why the owned browser runtime's files were refused: the failure family, the file or folder concerned and a
// stable reason code (or the rendered text of an underlying failure). Kind texts are stable codes.
#include <string>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSOwnedBrowserRuntimeArtifactFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, manifestInvalid, pathInvalid, fileInvalid, digestMismatch, architectureMismatch,
                               signatureInvalid, providerInvalid);

  Kind kind = Kind::manifestInvalid;
  std::string path;
  std::string reason;

  // "<kind> at <path>: <reason>", for the log line of a refused runtime.
  std::string description() const;
  friend bool operator==(const MacOSOwnedBrowserRuntimeArtifactFailure&,
                         const MacOSOwnedBrowserRuntimeArtifactFailure&) = default;
};

}  // namespace wayfern
