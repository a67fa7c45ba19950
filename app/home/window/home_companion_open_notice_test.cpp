#include <gtest/gtest.h>

#include <string>

#include "app/home/window/home_view.hpp"

namespace wayfern {
namespace {

// The width the window in front needs is a quantity: the interface language's digits, rounded up to a
// whole pixel, set apart in a right-to-left sentence.
TEST(HomeCompanionOpenNotice, TheWidthANarrowWindowNeedsIsWrittenInTheLanguagesDigits) {
  struct Row {
    WayfernLanguage language;
    double minimumWidth;
    std::string notice;
  };
  const Row rows[] = {
      {WayfernLanguage::arabic, 319.2,
       "النافذة الأمامية أضيق من أن يُعمل بجانبها. اجعل عرضها \u2068٣٢٠\u2069 بكسل على الأقل، ثم اضغط «افتح Corvane "
       "Talvo» مجددًا."},
      {WayfernLanguage::arabic, 1280,
       "النافذة الأمامية أضيق من أن يُعمل بجانبها. اجعل عرضها \u2068١٬٢٨٠\u2069 بكسل على الأقل، ثم اضغط «افتح "
       "Corvane Talvo» مجددًا."},
      {WayfernLanguage::hebrew, 320,
       "החלון שבקדמה צר מכדי לעבוד לצידו. הרחב אותו ל־\u2068320\u2069 פיקסלים לפחות, ואז לחץ שוב על \"פתח את Corvane "
       "Talvo\"."},
      {WayfernLanguage::english, 320,
       "The window in front is too narrow to work beside. Make it at least 320 pixels wide, then press Open Corvane "
       "Talvo again."},
      {WayfernLanguage::english, 1280,
       "The window in front is too narrow to work beside. Make it at least 1,280 pixels wide, then press Open Corvane "
       "Talvo again."},
  };
  for (const auto& row : rows) {
    const auto notice = homeCompanionOpenNotice(
        HomeCompanionOpenRefusal{HomeCompanionOpenRefusal::Reason::windowTooNarrow, row.minimumWidth}, row.language);
    EXPECT_EQ(notice, row.notice) << foundation::caseName(row.language) << " " << row.minimumWidth;
  }
}

}  // namespace
}  // namespace wayfern
