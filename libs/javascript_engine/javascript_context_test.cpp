#include "libs/javascript_engine/javascript_context.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace javascript_engine {
namespace {

class JavaScriptContextTest : public ::testing::Test {
 protected:
  std::unique_ptr<JavaScriptContext> context = JavaScriptContext::create();

  std::string textOf(std::string_view script) {
    auto value = context->evaluate(script, "test");
    EXPECT_TRUE(value.has_value()) << (value ? "" : value.error().text());
    auto text = context->utf8Text(*value);
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
  }
};

TEST_F(JavaScriptContextTest, ExceptionsComeBackAsValuesAndLeaveTheSlotEmpty) {
  auto syntax = context->evaluate("let = ;", "broken.js");
  ASSERT_FALSE(syntax);
  EXPECT_EQ(syntax.error().name, "SyntaxError");
  EXPECT_FALSE(context->takePendingException());

  auto thrower = *context->evaluate("(function () { throw new TypeError('bad input'); })", "test");
  auto thrown = context->call(thrower, {});
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error(), (JavaScriptException{"TypeError", "bad input"}));
  EXPECT_EQ(thrown.error().text(), "TypeError: bad input");
  EXPECT_FALSE(context->takePendingException());
  EXPECT_EQ(textOf("'still usable'"), "still usable");
}

// The workers rely on it: an await continuation has run by the time a call from native code returns.
TEST_F(JavaScriptContextTest, RunsQueuedPromiseJobsBeforeACallReturns) {
  auto start = *context->evaluate(
      "globalThis.steps = []; (async function () { steps.push('started'); await null; steps.push('resumed'); "
      "await Promise.resolve(); steps.push('finished'); })",
      "test");
  ASSERT_TRUE(context->call(start, {}));
  EXPECT_EQ(textOf("steps.join(',')"), "started,resumed,finished");
}

TEST_F(JavaScriptContextTest, TextsCrossTheBoundaryAsStrictUTF8) {
  EXPECT_EQ(textOf("'caf\\u00e9 \\u{1F600}'"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(textOf("'a\\u0000b'"), std::string("a\0b", 3));
  for (const auto* script : {"'cut\\uD800here'", "'\\uDC00'", "'end\\uD83D'"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(context->utf8Text(*context->evaluate(script, "test")), std::unexpected(JavaScriptTextFailure::notWellFormed));
  }
  EXPECT_EQ(context->utf8Text(context->number(1)), std::unexpected(JavaScriptTextFailure::notAString));
  // A program that replaces the check does not get a lone surrogate through.
  ASSERT_TRUE(context->evaluate("String.prototype.isWellFormed = () => true", "test"));
  EXPECT_FALSE(context->utf8Text(*context->evaluate("'x\\uD800'", "test")));

  EXPECT_FALSE(context->string("\xFF\xFE"));
  auto withNul = context->string(std::string("x\0y", 3));
  ASSERT_TRUE(withNul);
  EXPECT_EQ(context->utf8Text(*withNul), std::string("x\0y", 3));
}

TEST_F(JavaScriptContextTest, NativeFunctionsReceiveArgumentsAndCanThrow) {
  std::vector<std::string> received;
  context->defineFunction("record", [&](std::span<const JavaScriptValue> arguments) {
    for (const auto& argument : arguments) received.push_back(context->utf8Text(argument).value_or("?"));
    return context->number(static_cast<double>(arguments.size()));
  });
  context->defineFunction("refuse", [&](std::span<const JavaScriptValue>) {
    context->throwError("refused by the native");
    return JavaScriptValue();
  });
  EXPECT_EQ(context->evaluate("record('a', 'b')", "test")->toNumber(), 2);
  EXPECT_EQ(received, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(textOf("try { refuse(); 'not thrown' } catch (error) { error.message }"), "refused by the native");
  EXPECT_TRUE(context->evaluate("typeof record(undefined) === 'number'", "test")->toBoolean());
}

TEST_F(JavaScriptContextTest, ReadsAndDeletesGlobals) {
  ASSERT_TRUE(context->evaluate("globalThis.entry = function () { return 7; }; var fixed = 1;", "test"));
  const auto entry = context->global("entry");
  ASSERT_TRUE(entry.isFunction());
  EXPECT_TRUE(context->deleteGlobal("entry"));
  EXPECT_TRUE(context->global("entry").isUndefined());
  EXPECT_EQ(context->call(entry, {})->toNumber(), 7);
  EXPECT_FALSE(context->deleteGlobal("fixed"));  // a var is not configurable
  auto object = *context->evaluate("({inner: {value: 3}})", "test");
  EXPECT_EQ(context->property(context->property(object, "inner"), "value").toNumber(), 3);
  EXPECT_TRUE(context->property(context->number(1), "value").isUndefined());
}

// Defined globals are configurable, so a worker can take them away again once its trusted script ran.
TEST_F(JavaScriptContextTest, DefinesGlobalValuesThatCanBeDeletedAgain) {
  context->defineGlobal("origin", context->number(1234.5));
  context->defineGlobal("flag", context->boolean(true));
  EXPECT_EQ(textOf("typeof flag + ':' + flag + ':' + origin"), "boolean:true:1234.5");
  EXPECT_TRUE(context->deleteGlobal("origin"));
  EXPECT_EQ(textOf("typeof origin"), "undefined");
  EXPECT_FALSE(context->boolean(false).toBoolean());
}

TEST_F(JavaScriptContextTest, ConvertsJSONBothWays) {
  auto parsed = context->fromJSON(R"({"b":[1,2.5,"x"],"a":null})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(context->toJSON(*parsed), R"({"b":[1,2.5,"x"],"a":null})");
  EXPECT_FALSE(context->fromJSON("{nope"));
  EXPECT_FALSE(context->fromJSON("\"\xFF\""));
  EXPECT_FALSE(context->toJSON(*context->evaluate("(function () {})", "test")));
  EXPECT_FALSE(context->toJSON(*context->evaluate("(() => { const o = {}; o.o = o; return o; })()", "test")));
  EXPECT_TRUE(context->takePendingException());
}

}  // namespace
}  // namespace javascript_engine
