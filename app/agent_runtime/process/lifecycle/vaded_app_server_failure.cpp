#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

#include "foundation/text/failure_text.hpp"

#include <utility>

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(VadedAppServerFailure, VADED_APP_SERVER_FAILURE_CASES);

namespace {

using Failure = VadedAppServerFailure;

// Adds the evidence of one payload shape, labelled by its field names.
struct EvidenceWriter {
  foundation::FailureText& text;

  void operator()(const std::monostate&) const {}
  void operator()(const Failure::FailureCode& e) const { text.text("code", e.code); }
  void operator()(const Failure::Path& e) const { text.text("path", e.path); }
  void operator()(const Failure::Reason& e) const { text.text("reason", e.reason); }
  void operator()(const Failure::RelativePath& e) const { text.text("relativePath", e.relativePath); }
  void operator()(const Failure::RelativePathReason& e) const {
    text.text("relativePath", e.relativePath).text("reason", e.reason);
  }
  void operator()(const Failure::Mismatch& e) const { text.text("expected", e.expected).text("actual", e.actual); }
  void operator()(const Failure::FileDigestMismatch& e) const {
    text.text("relativePath", e.relativePath).text("expected", e.expected).text("actual", e.actual);
  }
  void operator()(const Failure::FieldMismatch& e) const {
    text.text("field", e.field).text("expected", e.expected).text("actual", e.actual);
  }
  void operator()(const Failure::PathReason& e) const { text.text("path", e.path).text("reason", e.reason); }
  void operator()(const Failure::ExitStatus& e) const { text.integer("status", e.status); }
  void operator()(const Failure::ProcessIdentifier& e) const { text.integer("processIdentifier", e.processIdentifier); }
  void operator()(const Failure::VersionProbeTimeout& e) const {
    text.integer("processIdentifier", e.processIdentifier).boolean("exited", e.exited);
  }
  void operator()(const Failure::PathErrorCode& e) const { text.text("path", e.path).integer("code", e.code); }
  void operator()(const Failure::PathSystemError& e) const { text.text("path", e.path).integer("code", e.code); }
  void operator()(const Failure::SystemError& e) const { text.integer("code", e.code); }
  void operator()(const VadedProtocolFailure& e) const { text.raw("", e.qualifiedText()); }
  void operator()(const VadedClientFailure& e) const { text.raw("", e.qualifiedText()); }
  void operator()(const Failure::InvalidField& e) const { text.text("field", e.field).text("actual", e.actual); }
};

}  // namespace

static_assert(VadedAppServerFailure::kCaseCount == foundation::caseCount<VadedAppServerFailure::Case>);

std::string VadedAppServerFailure::plainText() const {
  foundation::FailureText text(code());
  std::visit(EvidenceWriter{text}, payload_);
  return text.plain();
}

std::string VadedAppServerFailure::qualifiedText() const {
  return foundation::qualifiedText("VadedAppServerFailure", plainText());
}

}  // namespace wayfern
