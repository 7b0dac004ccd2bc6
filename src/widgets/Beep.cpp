/*
 * Sounds the application's beep and counts the calls in Count.
 */
#include "widgets/Beep.h"

#include <QApplication>

namespace {
int Count = 0;
}

void Beep() {
    ++Count;
    QApplication::beep();
}

int BeepCount() {
    return Count;
}
