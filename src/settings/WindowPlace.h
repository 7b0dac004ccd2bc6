#pragma once

#include <optional>

#include "settings/Profile.h"

// Where the main window stood and how large it was when the program ended
// last, in screen pixels. Kept in the settings file beside the recent files:
// section Window, keys Left, Top, Width and Height.
struct TWindowPlace {
    int Left = 0, Top = 0, Width = 0, Height = 0;

    // nullopt when a key is missing or no whole number, or the size is not
    // above 0: the window then opens as it always does.
    static std::optional<TWindowPlace> Read(TProfile& profile);
    // False when any write failed (the rest are still tried).
    bool Write(TProfile& profile) const;
};
