#include "widgets/CellText.h"

QString TextReachingPast(const QString& text, const QFontMetrics& metrics, int width) {
    // Kerning and ligatures draw a run a little narrower than its characters
    // one by one: half as wide again and a few characters more are ample.
    const int enough = width + width / 2 + 4 * metrics.maxWidth();
    if (text.size() * metrics.maxWidth() <= enough)
        return text;
    int reached = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        switch (ch.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return text;
        default:
            break;
        }
        reached += metrics.horizontalAdvance(ch);
        if (reached > enough)
            return text.left(i + 1);
    }
    return text;
}
