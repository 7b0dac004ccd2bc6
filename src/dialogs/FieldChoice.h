#pragma once

#include <QObject>

class QComboBox;
class TCellTable;

// The "in Field" box of Find and Replace: "All Fields" and then every
// field's name, filled anew at each showing. Only an entry chosen from the
// list (pop-up, arrow keys, wheel) narrows the search: a typed text, even
// one equal to a field's name, stands for all fields.
class TFieldChoice : public QObject {
public:
    explicit TFieldChoice(QComboBox* box);

    void Fill(const TCellTable& table);
    // The column chosen: 0 for all fields, k for field k.
    int Column() const { return Chosen_ > 0 ? Chosen_ : 0; }

private:
    QComboBox* Box_;
    int Chosen_ = -1; // the entry chosen, -1 when the text was typed over
    bool Filling_ = false;
    bool SettlingTyped_ = false; // the box matches a typed text to an entry
};
