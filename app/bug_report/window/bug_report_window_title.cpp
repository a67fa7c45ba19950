#include "app/bug_report/window/bug_report_window_title.hpp"

namespace wayfern {

std::string_view bugReportWindowTitle(WayfernLanguage language) {
  switch (language) {
    case WayfernLanguage::english:
      return "Report a Problem";
    case WayfernLanguage::simplifiedChinese:
      return "报告问题";
    case WayfernLanguage::traditionalChinese:
      return "回報問題";
    case WayfernLanguage::japanese:
      return "問題を報告";
    case WayfernLanguage::korean:
      return "문제 신고";
    case WayfernLanguage::spanish:
      return "Informar de un problema";
    case WayfernLanguage::french:
      return "Signaler un problème";
    case WayfernLanguage::german:
      return "Problem melden";
    case WayfernLanguage::brazilianPortuguese:
      return "Relatar um problema";
    case WayfernLanguage::italian:
      return "Segnala un problema";
    case WayfernLanguage::dutch:
      return "Probleem melden";
    case WayfernLanguage::russian:
      return "Сообщить о проблеме";
    case WayfernLanguage::turkish:
      return "Sorun bildir";
    case WayfernLanguage::indonesian:
      return "Laporkan masalah";
    case WayfernLanguage::vietnamese:
      return "Báo cáo sự cố";
    case WayfernLanguage::thai:
      return "รายงานปัญหา";
    case WayfernLanguage::hindi:
      return "समस्या की रिपोर्ट करें";
    case WayfernLanguage::arabic:
      return "الإبلاغ عن مشكلة";
    case WayfernLanguage::hebrew:
      return "דיווח על בעיה";
  }
  return "Report a Problem";
}

}  // namespace wayfern
