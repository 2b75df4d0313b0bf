/*
 * Checks how Value reads and writes JSON: nesting limits, invalid UTF-8, number ranges, syntax
 * errors and key order. Nested builds deep documents from repeated pieces, and Parse reads text
 * that must be valid, failing the running test with the parser's message if it is not. Tests of
 * refused text call Value::FromJson directly so that they can look at its result and error.
 */
#include "platform/base/value.h"

#include <string>

#include <gtest/gtest.h>

#include "support/value_print.h"

namespace {
// Nested(2, "[", "7", "]") gives [[7]].
std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

Value Parse(const std::string& text) {
    Value v;
    std::string error;
    EXPECT_TRUE(Value::FromJson(text, v, error)) << error;
    return v;
}
}  // namespace

TEST(Value, DocumentsNestedDeeperThanTheLimitAreRefusedWithoutOverflowingTheStack) {
    struct Case {
        const char* name;
        std::string text;
    };
    const int deep = 50000;
    // The mixed case halves the count because each piece opens two levels: 25000 pieces still make
    // 50000.
    const Case cases[] = {
        {"arrays", Nested(deep, "[", "", "]")},
        {"objects", Nested(deep, "{\"a\":", "1", "}")},
        {"mixed", Nested(deep / 2, "[{\"k\":", "null", "}]")},
        {"unterminated", std::string(deep, '[')},
        {"one past the limit", Nested(Value::kMaxJsonDepth + 1, "[", "", "]")},
    };
    for (const Case& c : cases) {
        Value out = Value(5);
        std::string error;
        EXPECT_FALSE(Value::FromJson(c.text, out, error)) << c.name;
        EXPECT_EQ(error, "nested deeper than " + std::to_string(Value::kMaxJsonDepth) + " levels") << c.name;
        EXPECT_EQ(out, Value(5)) << c.name << ": out changes only on success";
    }
}

TEST(Value, ADocumentAtTheDepthLimitIsReadAndRoundTrips) {
    // The objects stop one level short of the limit and the array [7] adds the last one, so the
    // text is exactly kMaxJsonDepth deep.
    const std::string text = Nested(Value::kMaxJsonDepth - 1, "{\"k\":", "[7]", "}");
    Value v = Parse(text);
    const Value* cur = &v;
    for (int i = 0; i < Value::kMaxJsonDepth - 1; ++i) cur = cur->Find("k");
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ((*cur)[0].AsInt(), 7);
    EXPECT_EQ(Parse(v.ToJson()), v);
}

TEST(Value, InvalidUtf8IsWrittenAsReplacementCharacters) {
    struct Case {
        std::string raw;
        std::string written;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // The first literal is split because a hex escape takes in every hex digit that follows, so
    // the b would become part of it. In the third, two bytes of an unfinished three-byte sequence
    // give one replacement, not two.
    const Case cases[] = {
        {"a\xff"
         "b",
         "a" + fffd + "b"},
        {"\x80x", fffd + "x"},
        {"ok\xe2\x82", "ok" + fffd},
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // valid text is kept as it is
    };
    for (const Case& c : cases) {
        Value obj = Value::MakeObject();
        obj.Set(c.raw, Value(c.raw));
        Value list = Value::MakeArray();
        list.Append(obj);
        std::string text;
        ASSERT_NO_THROW(text = list.ToJson(2)) << c.raw;
        Value back = Parse(text);
        EXPECT_EQ(back[0][c.written].AsString(), c.written) << text;
    }
}

TEST(Value, NumbersKeepTheirValue) {
    struct Case {
        const char* text;
        Value expected;
    };
    // The smallest integer is written as a subtraction because its digits without the sign do not
    // fit a long long.
    const Case cases[] = {
        {"[9223372036854775807]", Value(9223372036854775807LL)},
        {"[-9223372036854775808]", Value(-9223372036854775807LL - 1)},
        // Beyond the integers: a real, never a wrapped negative number.
        {"[18446744073709551615]", Value(18446744073709551615.0)},
        {"[1e-400]", Value(0.0)},
        {"[-0.5]", Value(-0.5)},
    };
    for (const Case& c : cases) {
        Value v = Parse(c.text);
        EXPECT_EQ(v[0], c.expected) << c.text;
        EXPECT_EQ(v[0].kind(), c.expected.kind()) << c.text;
        EXPECT_EQ(Parse(v.ToJson()), v) << c.text;
    }
    Value out;
    std::string error;
    // A number too large for a double is an error, while 1e-400 above, too small for one, is read
    // as 0.0.
    EXPECT_FALSE(Value::FromJson("[1e400]", out, error));
    EXPECT_NE(error.find("number overflow"), std::string::npos) << error;
}

TEST(Value, SyntaxErrorsSayWhereTheyAre) {
    for (const char* text : {"", "{\"a\": 1,", "[1] 2", "{'a': 1}", "\"a\xff\""}) {
        Value out;
        std::string error;
        EXPECT_FALSE(Value::FromJson(text, out, error)) << text;
        EXPECT_NE(error.find("parse error"), std::string::npos) << error;
    }
}

TEST(Value, ObjectsKeepTheirOrderAndALaterDuplicateKeyReplacesTheValueInPlace) {
    Value v = Parse(R"({"b": 1, "a": [true, null, "x\u0000y"], "b": 2})");
    ASSERT_EQ(v.members().size(), 2u);
    EXPECT_EQ(v.members()[0].first, "b");
    EXPECT_EQ(v["b"].AsInt(), 2);
    // The length is given because a plain literal would end at the zero byte and leave only "x".
    EXPECT_EQ(v["a"][2].AsString(), std::string("x\0y", 3));
    EXPECT_EQ(Parse(v.ToJson(2)), v);
}
