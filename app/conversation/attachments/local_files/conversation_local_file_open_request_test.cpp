#include "app/conversation/attachments/local_files/conversation_local_file_open_request.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

VadedJSONValue openParams(std::string_view json) { return foundation::readJson(json).value(); }

TEST(ConversationLocalFileOpenRequestTest, DecodesOpensAndMenusAndTellsEachMistakeItsOwnWay) {
  using Request = ConversationLocalFileOpenRequest;
  struct Case {
    const char* params;
    std::string expected;  // the request's parts, or the failure's plain text
  };
  const auto describe = [](const std::expected<Request, ConversationWebItemFailure>& decoded) -> std::string {
    if (!decoded) return decoded.error().plainText();
    std::string text = decoded->path;
    if (decoded->line) text += " line " + std::to_string(*decoded->line);
    if (decoded->column) text += " column " + std::to_string(*decoded->column);
    if (decoded->menu) {
      text += decoded->menu->openWithOnly ? " openWith" : " menu";
      text += " at " + std::to_string(decoded->menu->clientX) + "," + std::to_string(decoded->menu->clientY);
    }
    return text;
  };
  const std::string badPath = "localFileAccess(invalidPath)";
  const std::string badMenu = "localFileAccess(invalidMenuRequest)";
  const Case cases[] = {
      {R"({"path": "/a.txt"})", "/a.txt"},
      {R"({"path": "/a.txt", "line": 12, "column": 7})", "/a.txt line 12 column 7"},
      {R"({"path": "/a.txt", "line": 2147483647})", "/a.txt line 2147483647"},
      {R"({"path": "/a.txt", "action": "menu", "clientX": 10, "clientY": 20.5})", "/a.txt menu at 10.000000,20.500000"},
      {R"({"path": "/a.txt", "action": "openWith", "clientX": 0, "clientY": 0})", "/a.txt openWith at 0.000000,0.000000"},
      {R"({})", "invalidLocalFileOpenRequest"},
      {R"({"path": "/a.txt", "view": 1})", "invalidLocalFileOpenRequest"},
      {R"({"path": 4, "line": 0})", "invalidLocalFileOpenRequest"},
      {R"(["/a.txt"])", "invalidLocalFileOpenRequest"},
      {R"({"path": "/a.txt", "line": 0})", badPath},
      {R"({"path": "/a.txt", "line": 2147483648})", badPath},
      {R"({"path": "/a.txt", "line": 1.5})", badPath},
      {R"({"path": "/a.txt", "line": "3"})", badPath},
      {R"({"path": "/a.txt", "column": 3})", badPath},
      {R"({"path": "/a.txt", "action": "Menu", "clientX": 1, "clientY": 1})", badMenu},
      {R"({"path": "/a.txt", "action": "open", "clientX": 1, "clientY": 1})", badMenu},
      {R"({"path": "/a.txt", "action": true, "clientX": 1, "clientY": 1})", badMenu},
      {R"({"path": "/a.txt", "action": "menu", "clientX": 1})", badMenu},
      {R"({"path": "/a.txt", "action": "menu", "clientX": 1, "clientY": "2"})", badMenu},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(describe(Request::decode(openParams(test.params))), test.expected) << test.params;
  }
}

}  // namespace
}  // namespace wayfern
