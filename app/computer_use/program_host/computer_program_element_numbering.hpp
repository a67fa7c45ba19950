#pragma once
// ComputerProgramElementNumbering: the short, stable number ("elementIndex") of every accessibility element a
// program has seen in one window, so the program and the model can name elements across calls. Numbers are
// never given twice within one numbering; a complete observation forgets the ids it no longer shows.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "foundation/json/json.hpp"

namespace wayfern {

struct ComputerProgramElementNumbering {
  std::map<std::string, std::int64_t, std::less<>> numbers;
  std::int64_t nextNumber = 0;

  // The numbered value, or nothing when its shape is not an observation's (the numbering is then unchanged).
  std::optional<foundation::Json> apply(const foundation::Json& value, bool complete);

  friend bool operator==(const ComputerProgramElementNumbering&, const ComputerProgramElementNumbering&) = default;
};

}  // namespace wayfern
