/*
 * Checks the conversion between Windows-1252 bytes and UTF-8, together with the single-character
 * encoder and decoder beneath it. Two helpers turn those pointer-based routines into whole-string
 * ones, so that each test can compare plain values. Valid text must survive the round trip. Broken
 * text must stop a strict reading, while a lenient one puts U+FFFD in its place and the byte
 * conversion a question mark.
 */
#include <gtest/gtest.h>

#include "document/Cp1252.h"

namespace {
std::string Encoded(char32_t ch) {
    std::string out;
    AppendUtf8(out, ch);
    return out;
}

// Decodes the whole text in one mode: the characters, or "" with ok false
// where a strict reading stops.
std::u32string Decoded(const std::string& utf8, TUtf8Mode mode, bool& ok) {
    std::u32string out;
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    ok = true;
    while (p < end) {
        char32_t ch;
        const char* before = p;
        // The decoder moves p itself, but only on success; a refusal must leave it at the start of
        // the bad sequence, so that a caller can tell where reading stopped.
        if (!DecodeUtf8(p, end, ch, mode)) {
            ok = false;
            EXPECT_EQ(p, before) << "a refusal moved on";
            return out;
        }
        // Each accepted character must consume at least one byte, or this loop would never end.
        EXPECT_GT(p, before);
        out.push_back(ch);
    }
    return out;
}
} // namespace

TEST(Cp1252, EveryByteGoesToUtf8AndBack) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
    for (int b = 0; b < 256; ++b) {
        // The table of ready-made forms is compared with the general encoder for each byte, so the
        // two ways of producing UTF-8 cannot drift apart.
        const TCp1252Utf8Form& f = kCp1252Utf8.Forms[b];
        EXPECT_EQ(std::string(f.Bytes, f.Size),
                  Encoded(Cp1252ToUnicode(static_cast<unsigned char>(b))))
            << b;
    }

    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Cp1252ToUtf8("caf\xE9"), "caf\xC3\xA9");
    // Windows-1252 assigns no character to 0x81; it passes through as U+0081, which is what lets
    // all 256 byte values come back unchanged.
    EXPECT_EQ(Cp1252ToUtf8("\x8A\x81"), "\xC5\xA0\xC2\x81");
}

TEST(Cp1252, TheEncoderWritesEachLengthAtItsBounds) {
    // The values sit on both sides of each change in length: 0x7F takes one byte and 0x80 two,
    // 0x7FF two and 0x800 three. Zero needs the counted string constructor, because a plain
    // literal would end at the zero byte and give an empty string.
    const struct {
        char32_t Ch;
        std::string Utf8;
    } cases[] = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encoded(c.Ch), c.Utf8) << static_cast<unsigned long>(c.Ch);
        bool ok;
        EXPECT_EQ(Decoded(c.Utf8, TUtf8Mode::Strict, ok), std::u32string(1, c.Ch));
        EXPECT_TRUE(ok);
    }
}

// One table for both modes: what a strict reading refuses, a lenient one
// reads as replacement characters, one for each broken sequence.
TEST(Cp1252, BrokenSequencesAreRefusedOrReplacedOneEach) {
    const std::u32string bad(1, 0xFFFD);
    // What counts as one broken sequence decides the number of replacements. 0xC0 can never start
    // a character, so it is replaced alone and the continuation byte after it again, giving two.
    // 0xE0 is a real lead byte, so the overlong E0 80 AF is taken as a whole and gives one.
    const struct {
        const char* Name;
        std::string Utf8;
        std::u32string Lenient; // U+FFFD for each broken sequence
        std::string Bytes;      // what Utf8ToCp1252 gives
    } cases[] = {
        {"lone continuation byte", "a\x80z", U"a\uFFFDz", "a?z"},
        {"overlong zero", "\xC0\x80", bad + bad, "??"},
        {"overlong slash in two bytes", "\xC0\xAF", bad + bad, "??"},
        {"overlong slash in three bytes", "\xE0\x80\xAF", bad, "?"},
        {"sequence cut off by a letter", "\xE2\x82z", bad + U"z", "?z"},
        {"sequence cut off by the end", "ok\xE2\x82", U"ok" + bad, "ok?"},
        {"surrogate", "\xED\xA0\x80", bad, "?"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", bad, "?"},
        {"byte never in UTF-8", "\xFF", bad, "?"},
        {"a five-byte lead", "\xF8\x88", bad + bad, "??"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bool ok;
        Decoded(c.Utf8, TUtf8Mode::Strict, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(Decoded(c.Utf8, TUtf8Mode::Lenient, ok), c.Lenient);
        EXPECT_TRUE(ok);
        EXPECT_EQ(Utf8ToCp1252(c.Utf8), c.Bytes);
    }
}

TEST(Cp1252, WhatItCannotHoldBecomesOneQuestionMark) {
    // Some literals are split because a hex escape takes in every hex digit that follows: written
    // in one piece, the b would become part of the escape. The zero byte case passes its length
    // for the same reason as above, to keep what follows the zero.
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
        {"zero byte", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.Utf8), c.Bytes) << c.Name;
}
