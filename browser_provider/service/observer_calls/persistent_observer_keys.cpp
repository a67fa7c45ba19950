#include "browser_provider/service/observer_calls/persistent_observer_keys.hpp"

namespace browser_provider {
namespace {

std::string lengthPrefixed(const std::string& part) { return std::to_string(part.size()) + ":" + part; }

}  // namespace

std::string dialogObserverKey(const BrowserPageTarget& target) {
  return lengthPrefixed(target.browserInstanceID) + "|" + lengthPrefixed(target.connectionID) + "|" +
         lengthPrefixed(std::to_string(target.tabID));
}

std::string devLogObserverKey(const BrowserPageTarget& target) {
  std::string key = target.browserInstanceID;
  key.push_back('\0');
  key += target.connectionID;
  key.push_back('\0');
  key += std::to_string(target.tabID);
  return key;
}

}  // namespace browser_provider
