#include <gtest/gtest.h>

#include "document/Cp1252.h"

TEST(Cp1252, EveryByteGoesToUtf8AndBack) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);

    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Cp1252ToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(Cp1252ToUtf8("\x8A\x81"), "\xC5\xA0\xC2\x81");
}

TEST(Cp1252, WhatItCannotHoldBecomesOneQuestionMark) {
    const struct {
        const char* Name;
        std::string Utf8, Bytes;
    } cases[] = {
        {"omega", "\xCE\xA9", "?"},
        {"euro among letters",
         "a\xE2\x82\xAC"
         "b",
         "a\x80"
         "b"},
        {"outside the first plane", "x\xF0\x9F\x98\x80y", "x?y"},
        {"lone continuation byte",
         "a\x80"
         "b",
         "a?b"},
        {"overlong zero", "\xC0\x80", "??"},
        {"overlong slash in three bytes", "\xE0\x80\xAF", "?"},
        {"sequence cut off by a letter", "\xE2\x82z", "?z"},
        {"sequence cut off by the end", "ok\xE2\x82", "ok?"},
        {"surrogate", "\xED\xA0\x80", "?"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "?"},
        {"byte never in UTF-8", "\xFF", "?"},
        {"zero byte", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.Utf8), c.Bytes) << c.Name;
}
