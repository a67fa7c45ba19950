#include "browser_provider/export/testing/titled_page_connection.hpp"

#include <set>

namespace browser_provider::testing {

namespace {

std::set<std::string> pageTargets(ChromiumDebuggingPipe& browser) {
  std::set<std::string> targets;
  const auto listed = browser.command("Target.getTargets", foundation::JsonObject{});
  const auto* infos = listed ? listed->find("targetInfos") : nullptr;
  if (infos == nullptr || infos->ifArray() == nullptr) return targets;
  for (const auto& info : *infos->ifArray()) {
    const auto* type = info.findString("type");
    const auto* id = info.findString("targetId");
    if (type != nullptr && *type == "page" && id != nullptr) targets.insert(*id);
  }
  return targets;
}

}  // namespace

std::expected<std::int64_t, std::string> TitledPageConnection::openTab(const std::string& url) {
  const auto before = pageTargets(*browser_);
  auto tab = pages_->openTab(url);
  if (!tab) return tab;
  for (const auto& target : pageTargets(*browser_)) {
    if (!before.contains(target)) targets_[*tab] = target;
  }
  if (!targets_.contains(*tab)) return std::unexpected("the new tab's target was not listed");
  return tab;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> TitledPageConnection::call(
    const foundation::JsonObject& arguments) {
  const auto nameSpace = arguments.find("namespace");
  const auto method = arguments.find("method");
  const bool tabsGet = nameSpace != arguments.end() && nameSpace->second == foundation::Json("tabs") &&
                       method != arguments.end() && method->second == foundation::Json("get") &&
                       !arguments.contains("timeoutMs");
  if (!tabsGet) return pages_->call(arguments);
  tabReads.push_back(arguments);
  const auto* list = arguments.at("arguments").ifArray();
  const auto tabID = list != nullptr && list->size() == 1 ? integerValue(list->front()) : std::nullopt;
  const auto target = tabID ? targets_.find(*tabID) : targets_.end();
  const auto info = target != targets_.end() ? browser_->command("Target.getTargetInfo",
                                                                 foundation::JsonObject{{"targetId", target->second}})
                                             : std::unexpected(std::string("no such tab"));
  const auto* title = info ? info->find("targetInfo") : nullptr;
  if (title == nullptr || title->findString("title") == nullptr) {
    return std::unexpected(BrowserProgramFailure::zurireviAPIError("TARGET_GONE", "No tab with the id"));
  }
  return BrowserProgramJSONValue(
      foundation::JsonObject{{"id", *tabID}, {"windowId", std::int64_t{1}}, {"title", *title->findString("title")}});
}

}  // namespace browser_provider::testing
