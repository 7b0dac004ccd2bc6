#pragma once

#include <QString>

// The user guide shown in the Read Me window, one line per text line.
QString ReadMeText();
