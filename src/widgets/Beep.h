#pragma once

// The computer's beep for a refused key. Counted, so that tests can tell a
// refused key from an accepted one.
void Beep();
int BeepCount();
