#pragma once
// A time zone of the system's time-zone database, named by its identifier (such as
// "Europe/Berlin"), as the submission-time block states it.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

class MessageSubmissionTimeZone {
 public:
  // The zone the system reports for the user now (the TZ variable, else /etc/localtime). A host
  // zone the database does not know is reported as "UTC", so the instant stays exact.
  static MessageSubmissionTimeZone current();
  // Nothing unless `identifier` names a zone of the database exactly (case-sensitive).
  static std::optional<MessageSubmissionTimeZone> named(std::string_view identifier);

  const std::string& identifier() const { return identifier_; }
  // The zone's offset from UTC at `instant`, daylight saving included, in whole minutes (offsets
  // with seconds, found only in historic local mean times, are cut to the minute).
  std::chrono::minutes offsetAt(std::chrono::system_clock::time_point instant) const;

  friend bool operator==(const MessageSubmissionTimeZone&, const MessageSubmissionTimeZone&) = default;

 private:
  explicit MessageSubmissionTimeZone(std::string identifier) : identifier_(std::move(identifier)) {}
  std::string identifier_;
};

}  // namespace wayfern
