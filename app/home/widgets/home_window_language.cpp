#include "app/home/widgets/home_window_language.hpp"

#include "app/conversation/history_list/home_text.hpp"
#include "app/home/account/home_account_text.hpp"
#include "app/home/widgets/home_window_text.hpp"

namespace wayfern {

WayfernLanguage homeWindowLanguage(WayfernLanguage interfaceLanguage) {
  // Each table gives the language on only while it has every text: one without words of it makes all English.
  return homeTextsLanguage(homeAccountTextsLanguage(homeWindowTextsLanguage(interfaceLanguage)));
}

}  // namespace wayfern
