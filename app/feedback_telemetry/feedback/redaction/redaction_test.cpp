#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <unicode/uchar.h>

#include "app/feedback_telemetry/feedback/redaction/redaction_shortcuts.hpp"

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

struct RedactionCase {
  const char* name;
  std::string input;
  std::string expected;
};

void expectRedactions(const std::vector<RedactionCase>& cases, bool secretsOnly) {
  for (const RedactionCase& c : cases) {
    EXPECT_EQ(redactSensitiveText(c.input, secretsOnly), c.expected) << c.name;
  }
}

// Both modes mask these alike.
const std::vector<RedactionCase> kSecretCases = {
    {"authorization header with a bearer credential", "Authorization: Bearer abc.def",
     "Authorization: [已隐藏]"},
    {"proxy authorization with a basic credential", "Proxy-Authorization: Basic dXNlcjpwYXNz",
     "Proxy-Authorization: [已隐藏]"},
    {"quoted authorization value keeps its quotes", "authorization='Basic xyz'", "authorization='[已隐藏]'"},
    {"authorization member of a JSON object", R"({"Authorization": "Bearer abc"})",
     R"({"Authorization": "[已隐藏]"})"},
    {"api key member of a JSON object", R"({"api_key": "abc123", "name": "x"})",
     R"({"api_key": "[已隐藏]", "name": "x"})"},
    {"escaped JSON inside a JSON string is masked inside",
     R"({"body":"{\"token\":\"abc\",\"ok\":\"a\\/b\"}"})",
     R"({"body":"{\"token\":\"[已隐藏]\",\"ok\":\"a\\/b\"}"})"},
    {"literal without secrets keeps its escapes", R"({"path":"a\/b\u00e9\n"})", R"({"path":"a\/b\u00e9\n"})"},
    {"key ending in token", "upload_token=xyz&next=1", "upload_token=[已隐藏]&next=1"},
    {"tokenizer is no key", "tokenizer: abc", "tokenizer: abc"},
    {"bare value stops at a comma", "password=hunter2, user=ann", "password=[已隐藏], user=ann"},
    {"single-quoted value", "secret: 'a b c' rest", "secret: '[已隐藏]' rest"},
    {"cookie list ends at a status line", "Cookie: sid=abc; theme=dark; HTTP/1.1 500 Internal; x=y",
     "Cookie: sid=[已隐藏]; theme=[已隐藏]; HTTP/1.1 500 Internal; x=y"},
    {"cookie list ends at a request id", "cookie: a=b; request_id=r1; c=d", "cookie: a=[已隐藏]; request_id=r1; c=d"},
    {"set-cookie attributes", "Set-Cookie: session=abc123; Path=/; Secure; HttpOnly",
     "Set-Cookie: session=[已隐藏]; Path=[已隐藏]; Secure; HttpOnly"},
    {"cookie segment without a name stays", "Cookie: =x; a=b", "Cookie: =x; a=[已隐藏]"},
    {"cookie word without = ends the list", "Cookie: a=b; flag; c=d", "Cookie: a=[已隐藏]; flag; c=d"},
    {"double-quoted cookie value is rewritten as JSON", R"(Cookie: "a=b; c=\u0064")", R"(Cookie: "a=[已隐藏]; c=[已隐藏]")"},
    {"undecodable quoted cookie value loses its quotes and is written as JSON", R"(Cookie: "a=b\q")",
     R"(Cookie: "a=[已隐藏]")"},
    {"single-quoted cookie value", "Cookie: 'a=b; c=d'", "Cookie: 'a=[已隐藏]; c=[已隐藏]'"},
    {"cookie value that only begins with a quote keeps its last character", "Cookie: 'theme", "Cookie: 'theme'"},
    {"a line break inside a decoded cookie value does not let it through", R"(Cookie: "a=b\nc=d")",
     R"(Cookie: "a=[已隐藏]")"},
    {"url query code and state", "https://x.test/cb?code=abc&state=xyz#f", "https://x.test/cb?code=[已隐藏]&state=[已隐藏]#f"},
    {"url query value already masked", "https://x.test/cb?code=[已隐藏]&state=s", "https://x.test/cb?code=[已隐藏]&state=[已隐藏]"},
    {"bearer credential in free text", "sent Bearer abc.def-ghi to server", "sent [已隐藏认证凭据] to server"},
    {"json web token", "got eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig-nature_1 end", "got [已隐藏] end"},
    {"secret key of 11 characters", "key sk-abcdefghijk end", "key sk-abcdefghijk end"},
    {"secret key of 12 characters", "key sk-abcdefghijkl end", "key [已隐藏] end"},
    {"url user information", "fetch https://user:pa55@host.test/path", "fetch https://[已隐藏]@host.test/path"},
    {"key glued to a non-ASCII word is masked too", "密码token=abc", "密码token=[已隐藏]"},
    {"HTTP followed by a non-ASCII letter is no status line", "Cookie: a=b; HTTPé=x; c=d",
     "Cookie: a=[已隐藏]; HTTPé=[已隐藏]; c=[已隐藏]"},
    {"HTTP/2 status line", "Cookie: a=b; HTTP/2 200; c=d", "Cookie: a=[已隐藏]; HTTP/2 200; c=d"},
    {"text without secrets", "plain text, nothing here: 42", "plain text, nothing here: 42"},
};

TEST(Redaction, MasksSecretsInBothModes) {
  expectRedactions(kSecretCases, true);
  expectRedactions(kSecretCases, false);
}

const std::string kPersonalText =
    "contact ann@example.test prompt: hello there, bye; phone=+1 555 0100\n/Users/alice/x and /home/bob";

TEST(Redaction, SecretsOnlyModeKeepsPersonalData) {
  EXPECT_EQ(redactSensitiveText(kPersonalText, true), kPersonalText);
}

TEST(Redaction, FullModeMasksPersonalData) {
  EXPECT_EQ(redactSensitiveText(kPersonalText, false),
            "contact [已隐藏邮箱] prompt: [已隐藏], bye; phone=[已隐藏]\n/Users/[已隐藏]/x and /home/[已隐藏]");
  expectRedactions(
      {
          {"quoted prompt member", R"({"prompt":"write a poem"})", R"({"prompt":"[已隐藏]"})"},
          {"user input up to a full-width comma", "user_input=你好 世界，后面", "user_input=[已隐藏]，后面"},
          {"home folder already masked", "/home/[已隐藏]/x", "/home/[已隐藏]/x"},
          {"e-mail inside a home folder", "/home/a@b.test/x", "/home/[已隐藏]/x"},
      },
      false);
}

// Texts that a second redaction used to garble: a masked value inside a JSON string lost its closing
// quote and brace, or gained a second bracket.
const std::vector<RedactionCase> kMaskedInsideJsonCases = {
    {"authorization inside a JSON string", R"({"failure_message":"Authorization: Bearer abc"})",
     R"({"failure_message":"Authorization: [已隐藏]"})"},
    {"cookie inside a JSON string", R"({"m":"Cookie: a=b"})", R"({"m":"Cookie: a=[已隐藏]"})"},
    {"token pair inside a JSON string", R"({"x":"token=abc"})", R"({"x":"token=[已隐藏]"})"},
    {"set-cookie inside a JSON string", R"({"h":"Set-Cookie: s=1; Path=/; HttpOnly","n":2})",
     R"({"h":"Set-Cookie: s=[已隐藏]; Path=[已隐藏]; HttpOnly","n":2})"},
    {"prompt inside a JSON string", R"({"x":"prompt: hi there"})", R"({"x":"prompt: [已隐藏]"})"},
};

TEST(Redaction, MaskedValuesInsideJsonStringsKeepTheJsonValid) {
  for (const bool secretsOnly : {true, false}) {
    for (const RedactionCase& c : kMaskedInsideJsonCases) {
      if (secretsOnly && std::string_view(c.name).starts_with("prompt")) continue;
      const std::string redacted = redactSensitiveText(c.input, secretsOnly);
      EXPECT_EQ(redacted, c.expected) << c.name;
      EXPECT_TRUE(foundation::readJson(redacted).has_value()) << c.name;
    }
  }
}

TEST(Redaction, MasksWhatAMaskExposesUntilNothingChanges) {
  // Masking the first value takes its stray quote with it; the quotes then pair up into a literal that
  // decodes and holds a second key.
  EXPECT_EQ(redactSensitiveText(R"("apikey":\","apikey\":\"")", true),
            R"("apikey":[已隐藏],"apikey\":\"[已隐藏]\"")");
  // A cookie value that only begins with a quote keeps its last character (here the end of a mask)
  // when it is written back as a literal; cutting it off made the mask grow back and the escapes double
  // in every round.
  EXPECT_EQ(redactSensitiveText("a\"b Cookie: \"\x01 prompt: z", false), R"(a"b Cookie: "\u0001 prompt: [已隐藏]")");
}

TEST(Redaction, RedactingTwiceChangesNothing) {
  std::vector<RedactionCase> all = kSecretCases;
  all.insert(all.end(), kMaskedInsideJsonCases.begin(), kMaskedInsideJsonCases.end());
  all.push_back({"personal data", kPersonalText, ""});
  for (const bool secretsOnly : {true, false}) {
    for (const RedactionCase& c : all) {
      const std::string once = redactSensitiveText(c.input, secretsOnly);
      EXPECT_EQ(redactSensitiveText(once, secretsOnly), once) << c.name << (secretsOnly ? " (secrets only)" : "");
    }
  }
}

TEST(Redaction, UnicodeWhiteSpaceSeparatesKeysAndValues) {
  for (UChar32 scalar = 0; scalar <= 0x10FFFF; ++scalar) {
    if (!u_isUWhiteSpace(scalar)) continue;
    const std::string space = foundation::text::utf8(static_cast<char32_t>(scalar));
    EXPECT_EQ(redactSensitiveText("token:" + space + "abc", true), "token:" + space + "[已隐藏]") << scalar;
  }
}

// Texts that hold nothing but what one rule needs: no white space, no ':' or '=' to give the quick scan
// another reason to search.
TEST(Redaction, FindsMatchesInTextsThatHoldOnlyWhatTheRuleNeeds) {
  expectRedactions(
      {
          {"web token", "eyJhbGci.eyJzdWIi.c2ln", "[已隐藏]"},
          {"secret API key", "(sk-abcdefghijkl)", "([已隐藏])"},
          {"e-mail address", "<ann@example.test>", "<[已隐藏邮箱]>"},
          {"home folder", "/home/ann/x", "/home/[已隐藏]/x"},
          {"user folder", "/Users/ann", "/Users/[已隐藏]"},
      },
      false);
  for (UChar32 scalar = 0; scalar <= 0x10FFFF; ++scalar) {
    if (!u_isUWhiteSpace(scalar)) continue;
    const std::string space = foundation::text::utf8(static_cast<char32_t>(scalar));
    EXPECT_EQ(redactSensitiveText("Bearer" + space + "abc", true), "[已隐藏认证凭据]") << scalar;
  }
}

// Inputs where a shortcut would most easily go wrong: escapes that decode into what a rule needs,
// literals inside literals, case folding outside ASCII, masks that expose further matches.
const std::vector<std::string> kShortcutCorpus = {
    R"("ann\u0040example.test")",
    R"({"k":"token\u003dabc"})",
    R"({"k":"token\u003aabc","n":"\/home\/ann"})",
    R"({"outer":"{\"inner\":\"{\\\"password\\\":\\\"x\\\"}\"}"})",
    R"("Bearer\u00a0abc" "Basic\u3000xyz")",
    R"("\"token\":\"abc\"")",
    "\"a\\\nb\" token=c \"d",
    "to\u212Aen=abc to\u212aen:abc \u017Fecret=abc se\u017Fsion_key=abc",
    R"("apikey":\","apikey\":\"")",
    R"(Cookie: "a=b\nc=d"; e=f)",
    R"(Set-Cookie: "\u0041=1")",
    "https://u:p@h.test/?code=x&state=[已隐藏]&key=%22",
    R"('password': 'a"b', "prompt": "x\"y")",
    "\x01\"token\":\"\x02\"",
    "/home//Users/ann /home/[已隐藏]x",
};

TEST(Redaction, ShortcutsChangeNoResult) {
  std::vector<std::string> corpus = kShortcutCorpus;
  for (const RedactionCase& c : kSecretCases) corpus.push_back(c.input);
  for (const RedactionCase& c : kMaskedInsideJsonCases) corpus.push_back(c.input);
  corpus.push_back(kPersonalText);
  for (const bool secretsOnly : {true, false}) {
    for (const std::string& text : corpus) {
      EXPECT_EQ(redaction::redactSensitiveText(text, secretsOnly, redaction::Shortcuts::taken),
                redaction::redactSensitiveText(text, secretsOnly, redaction::Shortcuts::none))
          << text << (secretsOnly ? " (secrets only)" : "");
    }
  }
}

TEST(Redaction, InvalidUTF8ComesOutAsReplacementCharacters) {
  EXPECT_EQ(redactSensitiveText("a\xFF" "b", true), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(redactSensitiveText("token=\xC3", true), "token=[已隐藏]");
  const std::string redacted = redactSensitiveText(std::string("\"\xED\xA0\x80\" \0 password=\x80x", 20), false);
  EXPECT_TRUE(foundation::text::isValidUTF8(redacted)) << redacted;
}

// The error-reporting worker redacts what is left in its queue while the process ends, after the static
// objects made later than it are gone. A handler registered before the rules were first used runs after
// any static the rules would have made is destroyed.
TEST(RedactionDeathTest, RedactsWhileTheProcessEnds) {
  // A fresh process, in which no other test has used the rules yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit([] {
          const std::string redacted = redactSensitiveText("cookie: a=b; request_id=r1; token=abc", true);
          std::fprintf(stderr, "at exit: %s\n", redacted.c_str());
        });
        (void)redactSensitiveText("cookie: a=b; request_id=r1; token=abc", true);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "at exit: cookie: a=\\[已隐藏\\]; request_id=r1; token=\\[已隐藏\\]");
}

}  // namespace
}  // namespace wayfern
