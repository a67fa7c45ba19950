#pragma once
// The system's preferred interface languages, most preferred first, as locale identifiers
// ("de-DE", "zh-TW"), and a way to hear that they changed.
#include <functional>
#include <string>
#include <vector>

#include "platform/environment.hpp"

namespace wayfern {

class SystemLocale {
 public:
  virtual ~SystemLocale() = default;
  virtual std::vector<std::string> preferredLanguageIdentifiers() const = 0;
  // `onChange` runs on any thread whenever the preferred languages change.
  virtual void observeChanges(std::function<void()> onChange) = 0;
};

// The languages gettext would use for messages: the entries of LANGUAGE, then the messages locale
// (the first of LC_ALL, LC_MESSAGES, LANG that is set). A "C" or "POSIX" messages locale means no
// preference at all, as gettext then ignores LANGUAGE. Codesets (".UTF-8") and modifiers ("@euro")
// are dropped and "_" becomes "-". A running process's environment never changes, so no change is
// ever reported.
class EnvironmentSystemLocale final : public SystemLocale {
 public:
  explicit EnvironmentSystemLocale(platform::Environment environment = platform::Environment::process())
      : environment_(std::move(environment)) {}

  std::vector<std::string> preferredLanguageIdentifiers() const override;
  void observeChanges(std::function<void()>) override {}

 private:
  platform::Environment environment_;
};

}  // namespace wayfern
