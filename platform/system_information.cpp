#include "platform/system_information.hpp"

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <mutex>

namespace platform {

std::uint64_t processorCount() {
  const long count = ::sysconf(_SC_NPROCESSORS_CONF);
  return count > 0 ? static_cast<std::uint64_t>(count) : 1;
}

std::uint64_t physicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}

double systemUptimeSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string currentLocaleIdentifier() { return icu::Locale::getDefault().getName(); }

std::string currentTimeZoneIdentifier() {
  // ICU's host zone detection is not thread-safe; every caller in the process goes through this lock.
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

}  // namespace platform
