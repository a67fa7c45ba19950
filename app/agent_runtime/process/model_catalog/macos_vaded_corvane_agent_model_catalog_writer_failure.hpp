#pragma once
// Why the agent model catalog file was not written. The case name is the stable code.
#include <string>
#include <variant>

#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define MACOS_VADED_CORVANE_AGENT_MODEL_CATALOG_WRITER_FAILURE_CASES     \
  /* `path`: the destination file; `code`: the system's error number. */ \
  ((writeFailed, FileWrite, ((std::string, path))((int, code))))         \
  /* The catalog could not be generated; nothing was written. */         \
  ((catalogInvalid))

class MacOSVadedCorvaneAgentModelCatalogWriterFailure {
 public:
  struct FileWrite {
    std::string path;
    int code = 0;
    friend bool operator==(const FileWrite&, const FileWrite&) = default;
  };
  using Payload = std::variant<std::monostate, FileWrite>;
  FOUNDATION_FAILURE_CASES(MacOSVadedCorvaneAgentModelCatalogWriterFailure,
                           MACOS_VADED_CORVANE_AGENT_MODEL_CATALOG_WRITER_FAILURE_CASES);

  // Empty and 0 for catalogInvalid.
  const std::string& path() const;
  int code() const;

  // writeFailed(path: "/h/corvane-agent-models.json", code: 13), catalogInvalid.
  std::string plainText() const;
  // "Wayfern.MacOSVadedCorvaneAgentModelCatalogWriterFailure." followed by the plain form.
  std::string qualifiedText() const;
};

}  // namespace wayfern
