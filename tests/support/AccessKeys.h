#pragma once

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QWidget>
#include <map>
#include <vector>

// The access keys of a window's own controls (buttons, check boxes, and the
// labels that lead to a box), each with the controls that claim it: more
// than one is a clash, of which Qt takes only the first.
inline std::map<QChar, std::vector<QWidget*>> AccessKeysOf(QWidget& window) {
    std::map<QChar, std::vector<QWidget*>> keys;
    auto add = [&](QWidget* w, const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty() && w->window() == &window && w->isVisibleTo(&window))
            keys[QKeySequence(key[0].key()).toString().toLower().front()].push_back(w);
    };
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        add(b, b->text());
    for (QLabel* l : window.findChildren<QLabel*>())
        if (l->buddy())
            add(l, l->text());
    return keys;
}
