#pragma once

#include <memory>
#include <string>
#include <vector>

#include "palm/Registry.h"

// Where the Palm Desktop settings of this user are read from: on Windows
// the registry; elsewhere the stand-in file where it exists (it always
// wins), else the first Wine prefix whose registry holds Palm Desktop's
// keys, else the stand-in file's place (no keys: Palm Desktop is missing).
struct TPalmSettingsPlace {
    enum TKind { Registry, StandIn, WinePrefix, Nowhere };
    TKind Kind = Nowhere;
    std::unique_ptr<TRegistry> Store;
    std::string Where; // the stand-in file or the prefix; empty for the registry
    // The Wine prefixes looked in and not taken, each "PATH: why".
    std::vector<std::string> PassedOver;
};
TPalmSettingsPlace FindPalmSettings();

// Whether a registry holds Palm Desktop's base keys.
bool HoldsPalmDesktop(TRegistry& registry);
