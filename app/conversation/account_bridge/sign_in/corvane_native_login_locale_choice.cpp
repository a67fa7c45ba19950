#include "app/conversation/account_bridge/sign_in/corvane_native_login_locale_choice.hpp"

namespace wayfern {

CorvaneNativeLoginLocale corvaneNativeLoginLocale(WayfernLanguage language) {
  switch (language) {
    case WayfernLanguage::simplifiedChinese: return CorvaneNativeLoginLocale::simplifiedChinese;
    case WayfernLanguage::traditionalChinese: return CorvaneNativeLoginLocale::traditionalChinese;
    case WayfernLanguage::japanese: return CorvaneNativeLoginLocale::japanese;
    default: return CorvaneNativeLoginLocale::english;
  }
}

}  // namespace wayfern
