#pragma once
// The owned-browser worker's standard output: one JSON object per line, keys sorted, at most 16 MiB
// before its line feed.
#include <string_view>

#include "foundation/json/json.hpp"

namespace workers {

inline constexpr std::size_t kOwnedWorkerMaximumLineBytes = 16'777'216;

enum class OwnedWorkerLineWrite {
  written,
  invalid,  // cannot be serialised, or above 16 MiB: nothing was written
  failed,   // the pipe refused it
};

class OwnedWorkerOutput {
 public:
  explicit OwnedWorkerOutput(int descriptor) : descriptor_(descriptor) {}

  OwnedWorkerLineWrite writeLine(const foundation::JsonObject& message);
  // A line written as it stands; `line` holds no line feed.
  bool writeText(std::string_view line);

 private:
  int descriptor_;
};

}  // namespace workers
