#include "browser_provider/targeting/development_window_context/development_window_context.hpp"

#include <charconv>
#include <limits>

#include "browser_provider/targeting/development_window_context/development_window_context_store.hpp"
#include "browser_provider/targeting/development_window_context/source_application_identifier.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserDevelopmentWindowContextFailure;
using Resolution = BrowserTurnSourceContextResolution;
namespace key = platform::window_record_key;

template <typename T>
using Outcome = std::expected<T, Failure>;

std::optional<std::int32_t> ownerOf(const platform::RecordValue& record) {
  const auto owner = platform::exactIntegerWithin(record.find(key::ownerPID), std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
  if (!owner) return std::nullopt;
  return static_cast<std::int32_t>(*owner);
}

// "0", "-1", "abc" and numbers above 2^32 - 1 are refused; a leading "+" is accepted.
std::optional<std::uint32_t> windowArgument(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t window = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), window);
  if (text.empty() || parsed.ec != std::errc{} || parsed.ptr != text.data() + text.size() || window == 0) {
    return std::nullopt;
  }
  return window;
}

Outcome<JsonObject> listWindows(const BrowserDevelopmentLiveDesktop* desktop) {
  const auto list = desktop ? desktop->windowList() : std::nullopt;
  const auto* records = list ? list->arrayValue() : nullptr;
  if (!records) return std::unexpected(Failure::of("inventoryUnavailable"));
  JsonArray windows;
  for (const auto& record : *records) {
    if (!record.dictionaryValue()) return std::unexpected(Failure::of("inventoryUnavailable"));
    // Only windows on screen, as the list of candidates to bind.
    const auto* onScreen = record.find(key::isOnScreen);
    if (!onScreen || onScreen->numberValue().value_or(0) == 0) continue;
    if (auto entry = makeDevelopmentWindowListEntry(record, *desktop)) windows.emplace_back(std::move(*entry));
  }
  return JsonObject{{"status", "observed"},
                    {"source", "developmentWindowBinding"},
                    {"windows", std::move(windows)},
                    {"decisionRequired", true},
                    {"availableNextSteps", JsonArray{"bind <thread-uuid> <window-id>"}}};
}

Outcome<JsonObject> bindWindow(const std::string& thread, const std::string& window,
                               const std::optional<std::string>& directory,
                               const BrowserDevelopmentLiveDesktop* desktop) {
  const auto windowID = windowArgument(window);
  if (!foundation::Uuid::parse(thread) || !windowID) return std::unexpected(Failure::of("argumentsInvalid"));
  if (!desktop) return std::unexpected(Failure::of("sourceWindowUnavailable"));
  const auto record = desktop->readLiveWindow(*windowID, std::nullopt);
  if (!record) return std::unexpected(record.error());
  const auto owner = ownerOf(*record);
  const auto application = owner ? desktop->runningApplication(*owner) : std::nullopt;
  if (!application || !application->bundleIdentifier || !application->launchTime) {
    return std::unexpected(Failure::of("sourceProcessUnavailable"));
  }
  const BrowserDevelopmentWindowBinding binding{1,
                                                "developmentWindowBinding",
                                                thread,
                                                foundation::Uuid::random().lowercaseText(),
                                                *windowID,
                                                *owner,
                                                *application->launchTime,
                                                *application->bundleIdentifier,
                                                application->localizedName.value_or(*application->bundleIdentifier)};
  if (auto live = desktop->validateLiveSource(binding); !live) return std::unexpected(live.error());
  const auto store = BrowserDevelopmentWindowContextStore::open(directory.value_or(""), true);
  if (!store) return std::unexpected(store.error());
  if (auto saved = store->save(binding); !saved) return std::unexpected(saved.error());
  return JsonObject{{"status", "bound"}, {"binding", bindingJSON(binding)}, {"decisionRequired", false}};
}

Outcome<JsonObject> clearBinding(const std::string& thread, const std::optional<std::string>& directory) {
  const auto store = BrowserDevelopmentWindowContextStore::open(directory.value_or(""), true);
  if (!store) return std::unexpected(store.error());
  if (auto removed = store->remove(thread); !removed) return std::unexpected(removed.error());
  return JsonObject{{"status", "cleared"}, {"threadID", thread}, {"decisionRequired", false}};
}

Outcome<JsonObject> runVerb(std::span<const std::string> arguments, const std::optional<std::string>& directory,
                            const BrowserDevelopmentLiveDesktop* desktop) {
  if (!directory) return std::unexpected(Failure::of("notExplicitlyEnabled"));
  if (arguments.size() == 1 && arguments[0] == "list") return listWindows(desktop);
  if (arguments.size() == 3 && arguments[0] == "bind") {
    return bindWindow(arguments[1], arguments[2], directory, desktop);
  }
  if (arguments.size() == 2 && arguments[0] == "clear") return clearBinding(arguments[1], directory);
  return std::unexpected(Failure::of("argumentsInvalid"));
}

bool writeOutput(const JsonObject& object, int output) {
  const auto text = foundation::writeJson(Json(object));
  return text && foundation::writeAll(output, *text + "\n").has_value();
}

}  // namespace

Resolution resolveDevelopmentTurnSource(const BrowserDevelopmentWindowContextReader& reader,
                                        const BrowserDevelopmentLiveDesktop& desktop,
                                        const BrowserProgramToolCallContext& context) {
  const auto unavailable = [](std::string code) { return Resolution{Resolution::Unavailable{std::move(code)}}; };
  const auto store = BrowserDevelopmentWindowContextStore::open(reader.directory, false);
  if (!store) return unavailable(store.error().code);
  const auto binding = store->load(context.threadID);
  if (!binding) return unavailable(binding.error().code);
  if (!*binding) return unavailable("developmentWindowBinding.notBound");
  if (auto live = desktop.validateLiveSource(**binding); !live) return unavailable(live.error().code);
  const auto& bound = **binding;
  return Resolution{Resolution::Available{BrowserCompanionTurnSource{
      "developmentWindowBinding", bound.activationID, bound.windowID, bound.processID, bound.applicationDisplayName,
      sourceApplicationIdentifier(bound.bundleIdentifier), std::nullopt, std::nullopt, std::nullopt}}};
}

std::optional<JsonObject> makeDevelopmentWindowListEntry(const platform::RecordValue& record,
                                                         const BrowserDevelopmentLiveDesktop& desktop) {
  const auto layer = platform::exactIntegerWithin(record.find(key::layer), 0, 0);
  const auto owner = ownerOf(record);
  const auto window = platform::exactIntegerWithin(record.find(key::windowNumber), 0,
                                                   std::numeric_limits<std::uint32_t>::max());
  if (!layer || !owner || !window) return std::nullopt;
  const auto application = desktop.runningApplication(*owner);
  if (!application || !application->bundleIdentifier || !application->launchTime) return std::nullopt;
  const auto* title = record.find(key::name);
  JsonObject bounds;
  if (const auto rect = record.find(key::bounds) ? platform::rectFromBoundsRecord(*record.find(key::bounds))
                                                 : std::nullopt) {
    bounds = {{"X", rect->x}, {"Y", rect->y}, {"Width", rect->width}, {"Height", rect->height}};
  }
  return JsonObject{{"windowID", *window},
                    {"processID", *owner},
                    {"bundleIdentifier", *application->bundleIdentifier},
                    {"applicationDisplayName", application->localizedName.value_or(*application->bundleIdentifier)},
                    {"title", title && title->textValue() ? *title->textValue() : std::string()},
                    {"bounds", std::move(bounds)},
                    {"processLaunchTime", *application->launchTime}};
}

std::optional<int> runDevelopmentWindowContextCommand(std::span<const std::string> arguments,
                                                      const std::optional<std::string>& directory,
                                                      const BrowserDevelopmentLiveDesktop* desktop, int output) {
  const auto result = runVerb(arguments, directory, desktop);
  if (result) return writeOutput(*result, output) ? std::optional(0) : std::nullopt;
  const JsonObject failure{{"status", "unavailable"}, {"reason", result.error().code}, {"decisionRequired", true}};
  return writeOutput(failure, output) ? std::optional(1) : std::nullopt;
}

}  // namespace browser_provider
