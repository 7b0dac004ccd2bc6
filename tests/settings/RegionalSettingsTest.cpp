/*
 * Checks that a decimal separator with no code page byte falls back to a dot.
 */
#include <gtest/gtest.h>

#include "settings/RegionalSettings.h"

TEST(RegionalSettings, DecimalSeparatorAsACodePageByte) {
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), ',');
    // The Arabic decimal separator has no code page 1252 byte.
    QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // If the locale data gave another separator, the fallback below would go untested.
    ASSERT_EQ(arabic.decimalPoint(), QString(QChar(0x066B)));
    EXPECT_EQ(DecimalSeparatorOf(arabic), '.');
}
