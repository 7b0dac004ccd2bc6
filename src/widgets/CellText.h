#pragma once

#include <QFontMetrics>
#include <QString>

// The start of a one-line text drawn from a clip's left edge that reaches
// well past width pixels: all of it that can show in a clip that wide. The
// whole text when it is shorter, or when one of the characters before that
// point may be drawn at another width than its own (controls, tabs, soft
// hyphens, marks). A cell of 199 characters shows a few words; shaping all
// of them cost more than the rest of the frame.
QString TextReachingPast(const QString& text, const QFontMetrics& metrics, int width);
