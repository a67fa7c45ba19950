#pragma once
// The debugger lifecycle and download events as the host forwards them, the broker buffers them and the
// provider's broker client reads them back: one value on both sides of the broker.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace browser_provider {

struct CorvaneZurireviDebuggerLifecycleEvent {
  std::string method;
  foundation::JsonObject parameters;
  bool hasChildSession = false;
  std::optional<std::string> sourceSessionID;
  friend bool operator==(const CorvaneZurireviDebuggerLifecycleEvent&,
                         const CorvaneZurireviDebuggerLifecycleEvent&) = default;
};

enum class CorvaneZurireviDownloadEventName { created, changed };
// "onCreated" and "onChanged".
std::string_view wireName(CorvaneZurireviDownloadEventName name);
// Any other text is no name.
std::optional<CorvaneZurireviDownloadEventName> downloadEventNameFrom(std::string_view raw);

struct CorvaneZurireviDownloadEvent {
  CorvaneZurireviDownloadEventName name = CorvaneZurireviDownloadEventName::created;
  foundation::Json payload;
  friend bool operator==(const CorvaneZurireviDownloadEvent&, const CorvaneZurireviDownloadEvent&) = default;
};

}  // namespace browser_provider
