#include "native_host/protocol/json_text_outline.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "native_host/protocol/json_value.hpp"

namespace native_host {
namespace {

// What the outline must agree with: the host's reader accepts the text, and its writer gives it back.
void expectAgreesWithTheReader(std::string_view text, const std::string& label) {
  const auto outline = outlineJSONText(text);
  const auto value = parseJSONValue(text);
  ASSERT_EQ(outline.has_value(), value.has_value()) << label;
  if (!outline) return;
  EXPECT_EQ(outline->isObject, value->ifObject() != nullptr) << label;
  // Canonical is never claimed for a text the writer would write differently.
  if (outline->canonical) {
    EXPECT_EQ(encodedData(*value), std::string(text)) << label;
  }
  if (outline->canonicalButForOrder) {
    EXPECT_EQ(encodedData(*value)->size(), text.size()) << label;
  }
  if (const auto* object = value->ifObject()) {
    ASSERT_EQ(outline->members.size(), object->size()) << label;
    for (const auto& member : outline->members) {
      ASSERT_TRUE(object->contains(member.name)) << label;
      EXPECT_EQ(parseJSONValue(member.text), object->at(member.name)) << label << " " << member.name;
    }
  }
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An object of members "m0" to "m<count - 1>", and `last` after them when it is given.
std::string manyMembers(int count, const std::string& last) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i == 0 ? "\"m" : ",\"m") + std::to_string(i) + "\":" + std::to_string(i);
  return text + (last.empty() ? "" : "," + last) + "}";
}

TEST(JSONTextOutline, AcceptsAndRefusesWhatTheHostsReaderDoes) {
  const std::string cases[] = {
      // Syntax.
      "", " ", "{", "}", "{}", "[]", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "{\"a\":1}x", "1 2",
      "tru", "true", "nul", "nullx", "falsey", "[true,false,null]", "\"", "\"a", "'a'", "{\"a\":}", "[1 2]",
      " {\"a\" : [ 1 , 2 ] } ", "\t\r\n1\n", "\v1", "/*c*/1", "[1]//",
      // Numbers.
      "0", "-0", "01", "-", "1.", ".5", "1.5", "1e5", "1E+5", "1e-5", "1e", "1e+", "+1", "-01", "0x10",
      "9223372036854775807", "9223372036854775808", "18446744073709551616", "-9223372036854775809",
      "1e308", "1e309", "-1e309", "1e-400", "123456789012345678901234567890", std::string(400, '9'),
      "1" + std::string(400, '0') + ".5", "0." + std::string(400, '0') + "1", "1e99999999999999999999",
      "1e-99999999999999999999", "1e2147483647", "1e2147483648", "1e-2147483647", "1e-2147483648",
      "1e0002147483647", "1.5e-0",
      // Strings, escapes and UTF-8.
      "\"\\\"\"", "\"\\\\\"", "\"\\/\"", "\"\\b\\f\\n\\r\\t\"", "\"\\x\"", "\"\\u0041\"", "\"\\u00e9\"",
      "\"\\u00E9\"", "\"\\u001f\"", "\"\\u001F\"", "\"\\u000a\"", "\"\\u12\"", "\"\\uZZZZ\"",
      "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83dx\"", "\"\\ud83d\\u0041\"", "\"\t\"",
      "\"\x7f\"", "\"\xc3\xa9\"", "\"\xc3\"", "\"\xc0\xaf\"", "\"\xe0\x80\xaf\"", "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"", "\"\xf0\x9f\x98\x80\"", "\"\xff\"", "\"\x80\"", std::string("\"a\0b\"", 5),
      // Objects: order, repeats, escaped names.
      "{\"a\":1,\"b\":2}", "{\"b\":1,\"a\":2}", "{\"a\":1,\"a\":2}", "{\"a\":1,\"\\u0061\":2}", "{\"\":1}",
      "{\"\":1,\"a\":2}", "{\"a\":{\"a\":1}}", "{\"a\":{\"b\":1,\"b\":2}}", "{\"\\n\":1}", "{\"B\":1,\"a\":2}",
      "{\"a\":1,\"B\":2}", "{\"\xc3\xa9\":1,\"z\":2}", "{\"z\":1,\"\xc3\xa9\":2}",
      // Objects of more members than are compared in place: a repeat early, late, or escaped.
      manyMembers(40, ""), manyMembers(40, "\"m2\":0"), manyMembers(40, "\"m39\":0"), manyMembers(17, "\"m16\":0"),
      manyMembers(40, "\"\\u006d7\":0"), manyMembers(16, "\"m\\u0031\":0"), manyMembers(40, "\"m\\u0034\\u0030\":0"),
      // Depth: 512 containers may enclose a value, not 513.
      nested(512), nested(513), nested(514), std::string(512, '[') + "1" + std::string(512, ']'),
      std::string(513, '[') + "1" + std::string(513, ']'),
  };
  for (const auto& text : cases) expectAgreesWithTheReader(text, "case " + text.substr(0, 40));
}

TEST(JSONTextOutline, ClaimsCanonicalForTheWritersOwnText) {
  const struct {
    std::string text;
    bool canonical;
  } cases[] = {
      {"{\"kind\":\"api:call\",\"params\":{\"a\":[1,-2,true,null]},\"requestId\":\"7\"}", true},
      {"\"caf\xc3\xa9 \\u001f\\n\\\"\\\\ /\"", true},
      {"{\"a\":1, \"b\":2}", false},
      {"{\"b\":1,\"a\":2}", false},
      {"{\"z\":{\"b\":[{\"y\":1,\"x\":\"\\n\"}],\"a\":2},\"m\":0}", false},
      {"\"\\/\"", false},
      {"\"\\u0041\"", false},
      {"1.5", false},
      {"-0", false},
  };
  for (const auto& testCase : cases) {
    const auto outline = outlineJSONText(testCase.text);
    ASSERT_TRUE(outline) << testCase.text;
    EXPECT_EQ(outline->canonical, testCase.canonical) << testCase.text;
    // Only member order keeps the last two from it.
    EXPECT_EQ(outline->canonicalButForOrder, testCase.canonical || testCase.text.starts_with("{\"b\"") ||
                                                 testCase.text.starts_with("{\"z\""))
        << testCase.text;
    if (testCase.canonical) {
      EXPECT_EQ(encodedData(*parseJSONValue(testCase.text)), testCase.text);
    }
  }
}

TEST(JSONTextOutline, OutlinesTheNamedInnerMemberInTheSamePass) {
  const std::string message = "{\"kind\":\"api:call\",\"requestId\":\"3\",\"x\":\"" + std::string(100'000, 'x') + "\"}";
  const std::string text = "{\"kind\":\"bridge:request\",\"message\":" + message + ",\"requestId\":\"3\"}";
  const auto outline = outlineJSONText(text, "message");
  ASSERT_TRUE(outline);
  ASSERT_TRUE(outline->inner);
  EXPECT_TRUE(outline->inner->isObject);
  EXPECT_TRUE(outline->inner->canonical);
  ASSERT_EQ(outline->inner->members.size(), 3u);
  EXPECT_EQ(outline->inner->find("requestId")->text, "\"3\"");
  EXPECT_EQ(outline->find("message")->text, message);
  // Only the inner value's own form decides its flag; the outer text's spacing is the outer's.
  const auto spaced = outlineJSONText("{ \"message\" : [1] }", "message");
  ASSERT_TRUE(spaced);
  EXPECT_FALSE(spaced->canonical);
  EXPECT_TRUE(spaced->inner->canonical);
  EXPECT_FALSE(spaced->inner->isObject);
  EXPECT_FALSE(outlineJSONText("{\"message\":{\"a\":1,\"a\":2}}", "message"));
}

// Every one-byte change of a few envelopes: the outline and the reader never disagree.
TEST(JSONTextOutline, AgreesWithTheReaderOnMutatedEnvelopes) {
  const std::string seeds[] = {
      "{\"kind\":\"bridge:request\",\"message\":{\"kind\":\"api:call\",\"params\":{\"n\":-12,\"s\":\"\\u00e9\\n\"},"
      "\"requestId\":\"41\"},\"requestId\":\"41\"}",
      "[{\"a\":[1.5e3,true,null,\"\\ud83d\\ude00\"]},\"\xe2\x82\xac\",{}]",
  };
  const std::string alphabet = "{}[]\",:\\/ 0123456789.-+eEtrufalsn\x80\xc3\xa9\xed\xf4ux";
  std::mt19937 random(20'270'102);
  for (const auto& seed : seeds) {
    for (int round = 0; round < 4'000; ++round) {
      std::string text = seed;
      const int edits = 1 + static_cast<int>(random() % 3);
      for (int edit = 0; edit < edits && !text.empty(); ++edit) {
        const std::size_t at = random() % text.size();
        const char byte = alphabet[random() % alphabet.size()];
        switch (random() % 3) {
          case 0: text[at] = byte; break;
          case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
          default: text.erase(at, 1);
        }
      }
      expectAgreesWithTheReader(text, "mutation " + text);
      if (HasFatalFailure()) return;
    }
  }
}

// Long strings are passed over many bytes at a time: a byte that needs care is found wherever it stands
// in them, at the start, the end or within a run of plain bytes of any length.
TEST(JSONTextOutline, FindsEveryByteThatNeedsCareWhereverItStandsInALongString) {
  const std::string special[] = {"\"", "\\n", "\\u00e9", std::string(1, '\x01'), std::string(1, '\x7f'), "\xc3\xa9",
                                 "\xc3", "\xed\xa0\x80", std::string(1, '\0')};
  for (const auto& bytes : special) {
    for (std::size_t at = 0; at < 100; ++at) {
      const std::string text = "{\"a\":\"" + std::string(at, 'p') + bytes + std::string(99 - at, 'q') + "\"}";
      expectAgreesWithTheReader(text, "at " + std::to_string(at) + " of " + std::to_string(bytes.size()) + " bytes");
    }
  }
}

}  // namespace
}  // namespace native_host
