#pragma once
// An error as error reporting and analytics see it: how describing it reads, and its view as a
// system error (domain, code, localized description, user info). Failure types of the application
// are turned into one by `reportableError`, from their text forms:
//   description       "caseName(label: value, ...)" (the plain form)
//   debugDescription  "Wayfern.TypeName.caseName(...)" (the qualified form)
//   domain            "Wayfern.TypeName"
//   code              the case's position in its type
// Types with rules of their own in error reporting (an owned-browser runtime code, an outcome that
// is expected and not reported) have their own `reportableError` next to this header; the generic
// one refuses them, so a caller cannot pass them without those rules by mistake.
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace foundation {
struct TaskError;
}

namespace wayfern {

class VadedAppServerFailure;
class CorvaneAccountServiceFailure;

struct ReportableError {
  std::string description;
  std::string debugDescription;
  std::string domain;
  std::int64_t code = 0;
  std::string localizedDescription;
  std::map<std::string, std::string> userInfo;
  // The code of an owned-browser runtime failure of the app-server; its identifier is derived from it.
  std::optional<std::string> ownedBrowserRuntimeFailureCode;
  // A cancellation or another outcome the application expects: non-fatal reports skip it.
  bool isExpectedOutcome = false;

  friend bool operator==(const ReportableError&, const ReportableError&) = default;
};

// The error from its parts, with the localized description the system gives an error without one
// of its own: "The operation couldn't be completed. (<domain> error <code>.)".
ReportableError reportableErrorFromTextForms(std::string_view plainText, std::string_view qualifiedText,
                                             std::int64_t code);

template <typename Failure>
concept FailureWithTextForms = requires(const Failure& failure) {
  { failure.plainText() } -> std::convertible_to<std::string_view>;
  { failure.qualifiedText() } -> std::convertible_to<std::string_view>;
  failure.kind();
};

template <FailureWithTextForms Failure>
requires(!std::same_as<Failure, VadedAppServerFailure>) ReportableError reportableError(const Failure& failure) {
  return reportableErrorFromTextForms(failure.plainText(), failure.qualifiedText(),
                                      static_cast<std::int64_t>(failure.kind()));
}

// A failure with a stable code and a named case: the code as description, "Wayfern.<type>.<case>" as the
// qualified form (and "Wayfern.<type>" the domain), the case's position as code.
template <class Failure>
ReportableError reportableErrorOfCase(const Failure& failure, std::string_view typeName, std::string_view code) {
  return reportableErrorFromTextForms(
      code, "Wayfern." + std::string(typeName) + "." + std::string(foundation::caseName(failure.kind())),
      static_cast<std::int64_t>(failure.kind()));
}

// A task that ended without its value; a cancelled task is an expected outcome.
ReportableError reportableError(const foundation::TaskError& error);

}  // namespace wayfern
