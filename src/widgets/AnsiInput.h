#pragma once

#include <QString>

class QKeyEvent;
class QLineEdit;

// Every text box whose text becomes a table text, a name or a search text
// treats characters that code page 1252 cannot hold alike: a typed one is
// refused with a beep; a paste that brings some beeps once and shows the "?"
// each of them becomes, which is what the table will hold.

// Both rules for a line edit (or the line edit of an editable combo box).
void MakeAnsiInput(QLineEdit* box);

// The typed-key rule for editors of their own: true, after a beep, when the
// typed text holds a printable character that code page 1252 cannot hold.
bool RefuseUnheldKey(const QString& typed);

// The paste rule: text as code page 1252 holds it. True, after one beep,
// when that changed it.
bool HoldPasted(QString& text);

// The character code of a key, control characters included, or -1 when it
// types no character.
int KeyCharCode(const QKeyEvent& event);
