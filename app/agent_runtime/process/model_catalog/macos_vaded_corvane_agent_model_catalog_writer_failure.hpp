#pragma once
// Why the agent model catalog file was not written. The case name is the stable code.
#include <string>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class MacOSVadedCorvaneAgentModelCatalogWriterFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, writeFailed, catalogInvalid);

  // `path`: the destination file; `code`: the system's error number.
  static MacOSVadedCorvaneAgentModelCatalogWriterFailure writeFailed(std::string path, int code);
  // The catalog could not be generated; nothing was written.
  static MacOSVadedCorvaneAgentModelCatalogWriterFailure catalogInvalid();

  Case kind() const { return kind_; }
  // Empty and 0 for catalogInvalid.
  const std::string& path() const { return path_; }
  int code() const { return code_; }

  // writeFailed(path: "/h/corvane-agent-models.json", code: 13), catalogInvalid.
  std::string plainText() const;
  // "Wayfern.MacOSVadedCorvaneAgentModelCatalogWriterFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const MacOSVadedCorvaneAgentModelCatalogWriterFailure&,
                         const MacOSVadedCorvaneAgentModelCatalogWriterFailure&) = default;

 private:
  MacOSVadedCorvaneAgentModelCatalogWriterFailure(Case kind, std::string path, int code)
      : kind_(kind), path_(std::move(path)), code_(code) {}
  Case kind_;
  std::string path_;
  int code_;
};

}  // namespace wayfern
