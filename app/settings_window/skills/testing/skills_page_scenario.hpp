#pragma once
// The stand-in runtime's skills as the skills page's tests script them: one skill record as
// "skills/list" lists it, and the whole answer of a read, for a read the scenario holds and releases.
#include <filesystem>
#include <string>
#include <string_view>

namespace wayfern::testing {

inline std::string skillRecord(std::string_view path, std::string_view name, std::string_view scope, bool enabled,
                               std::string_view description = "") {
  return std::string(R"({"name": ")") + std::string(name) + R"(", "description": ")" + std::string(description) +
         R"(", "path": ")" + std::string(path) + R"(", "scope": ")" + std::string(scope) +
         R"(", "enabled": )" + (enabled ? "true" : "false") + "}";
}

// `skills`: records joined by commas; `home` is the first of the read's "cwds".
inline std::string skillsListAnswer(const std::filesystem::path& home, std::string_view skills) {
  return std::string(R"({"data": [{"cwd": ")") + home.string() + R"(", "skills": [)" + std::string(skills) +
         R"(], "errors": []}]})";
}

}  // namespace wayfern::testing
