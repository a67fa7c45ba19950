#pragma once
// Why the runtime's configuration (its home directory or its command-line overrides) could not be made.
// The case name is the stable code.
#include <string>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class MacOSVadedCorvaneConfigurationFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, directoryCreationFailed, configEncodingFailed, memoryModelInvalid);

  // `code`: the system's error number for the directory that could not be created.
  static MacOSVadedCorvaneConfigurationFailure directoryCreationFailed(std::string path, int code);
  static MacOSVadedCorvaneConfigurationFailure configEncodingFailed();
  static MacOSVadedCorvaneConfigurationFailure memoryModelInvalid();

  Case kind() const { return kind_; }
  // Empty and 0 except for directoryCreationFailed.
  const std::string& path() const { return path_; }
  int code() const { return code_; }

  // directoryCreationFailed(path: "/x", code: 13), configEncodingFailed, memoryModelInvalid.
  std::string plainText() const;
  // "Wayfern.MacOSVadedCorvaneConfigurationFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const MacOSVadedCorvaneConfigurationFailure&,
                         const MacOSVadedCorvaneConfigurationFailure&) = default;

 private:
  MacOSVadedCorvaneConfigurationFailure(Case kind, std::string path, int code)
      : kind_(kind), path_(std::move(path)), code_(code) {}
  Case kind_;
  std::string path_;
  int code_;
};

}  // namespace wayfern
