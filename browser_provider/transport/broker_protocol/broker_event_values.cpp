#include "browser_provider/transport/broker_protocol/broker_event_values.hpp"

namespace browser_provider {

std::string_view wireName(CorvaneZurireviDownloadEventName name) {
  return name == CorvaneZurireviDownloadEventName::created ? "onCreated" : "onChanged";
}

std::optional<CorvaneZurireviDownloadEventName> downloadEventNameFrom(std::string_view raw) {
  if (raw == "onCreated") return CorvaneZurireviDownloadEventName::created;
  if (raw == "onChanged") return CorvaneZurireviDownloadEventName::changed;
  return std::nullopt;
}

}  // namespace browser_provider
