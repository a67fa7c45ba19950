#pragma once
// The environment block a feedback or bug report carries: application version and build, system,
// architecture, language and service environment.
#include <string>
#include <string_view>

namespace platform {
class InformationDictionary;
}

namespace wayfern {

struct ResponseFeedbackEnvironment {
  std::string version;
  std::string build;
  std::string language;
  std::string systemVersion;
  std::string systemBuild;
  std::string architecture;
  std::string serviceEnvironment;  // "production", or "development" in a development (Debug) build

  // This application on this machine, in the interface language `language`. The version and build
  // come from the main package's information dictionary; what cannot be read is "unknown". Never fails.
  static ResponseFeedbackEnvironment current(std::string_view language);
  // The same with the information dictionary given; nullptr when none could be read.
  static ResponseFeedbackEnvironment current(std::string_view language, const platform::InformationDictionary* bundle);

  // Nine lines joined by "\n", without a final line break: the product name, then the labelled values.
  std::string diagnosticSummary() const;

  friend bool operator==(const ResponseFeedbackEnvironment&, const ResponseFeedbackEnvironment&) = default;
};

}  // namespace wayfern
