#pragma once
// What the resource fonts need of the platform's font system: the faces a file holds, registering a file
// for this process only, and whether a PostScript name reaches a registered face.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

struct FontVariationAxis {
  std::uint32_t tag = 0;  // the four tag bytes as a big-endian number
  double minimum = 0;
  double maximum = 0;
};

// One face of a file: a face of its own or a named instance of a variable face.
struct FontFaceDescriptor {
  std::optional<std::string> postScriptName;
  std::vector<FontVariationAxis> axes;
};

struct FontRegistrationResult {
  bool succeeded = false;
  std::optional<int> errorCode;  // when the platform gave one
};

class FontBackend {
 public:
  virtual ~FontBackend() = default;
  // Absent when the file cannot be read as a font.
  virtual std::optional<std::vector<FontFaceDescriptor>> descriptors(const std::filesystem::path& file) = 0;
  // Registers the file for this process only, its faces offered under `family` too: the name the views
  // ask for, which the file's own family name may not be (it can carry an optical-size suffix).
  virtual FontRegistrationResult registerForProcess(const std::filesystem::path& file, std::string_view family) = 0;
  // The PostScript name of the registered face that a request by this name reaches, absent when none.
  virtual std::optional<std::string> registeredPostScriptName(const std::string& name) = 0;
};

}  // namespace wayfern
