#include "app/feedback_telemetry/feedback/failure_evidence_capture.hpp"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace wayfern {

namespace {

// The zone the system reports for the user now (the TZ variable, else /etc/localtime). ICU names a zone
// it cannot identify "Etc/Unknown".
std::string machineTimeZone() {
  // ICU's host zone detection is not thread-safe, and drafts are built on any thread.
  static std::mutex detection;
  std::unique_lock lock(detection);
  const std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  lock.unlock();
  icu::UnicodeString identifier;
  if (host) host->getID(identifier);
  std::string text;
  identifier.toUTF8String(text);
  return text.empty() ? std::string("Etc/Unknown") : text;
}

}  // namespace

FailureEvidenceCapture FailureEvidenceCapture::current(std::string_view language) {
  return {std::chrono::system_clock::now(), machineTimeZone(), ResponseFeedbackEnvironment::current(language)};
}

}  // namespace wayfern
