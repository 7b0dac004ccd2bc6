/*
 * Turns a locale's decimal separator into one byte, testing its first character before converting
 * it, with '.' as the fallback.
 */
#include "settings/RegionalSettings.h"

#include "files/AnsiText.h"

char DecimalSeparatorOf(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    if (point.isEmpty() || !IsAnsiRepresentable(point.left(1)))
        return '.';
    const std::string bytes = ToAnsi(point.left(1));
    return bytes.empty() ? '.' : bytes[0];
}

char SystemDecimalSeparator() {
    return DecimalSeparatorOf(QLocale::system());
}
