#pragma once

#include <QLocale>

// The decimal separator of a locale as a code page 1252 byte, for the sort.
// A separator that byte range cannot hold falls back to the full stop.
char DecimalSeparatorOf(const QLocale& locale);
// The user's regional settings.
char SystemDecimalSeparator();
