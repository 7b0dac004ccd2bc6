/*
 * Tries the possible settings stores in turn and hands over the first that qualifies, with a note
 * for each Wine prefix turned down. HoldsPalmDesktop is the test for a registry or a prefix.
 * Outside Windows MakePlatformRegistry runs the same search and keeps only the store.
 */
#include "palm/PalmSettings.h"

#include "files/AnsiText.h"
#include "palm/RegistryFile.h"
#include "palm/UserData.h"
#include "palm/WinePrefix.h"

bool HoldsPalmDesktop(TRegistry& registry) {
    for (const char* base : kPalmBaseKeys)
        if (const TRegistry::Key key = registry.OpenKey(0, base)) {
            registry.CloseKey(key);
            return true;
        }
    return false;
}

#ifdef _WIN32
TPalmSettingsPlace FindPalmSettings() {
    TPalmSettingsPlace place;
    place.Store = MakePlatformRegistry();
    place.Kind =
        HoldsPalmDesktop(*place.Store) ? TPalmSettingsPlace::Registry : TPalmSettingsPlace::Nowhere;
    return place;
}
#else
TPalmSettingsPlace FindPalmSettings() {
    TPalmSettingsPlace place;
    const QString standIn = RegistryFilePath();
    place.Where = QStringToPath(standIn);
    auto file = std::make_unique<TRegistryFile>(standIn);
    if (file->FileExists()) {
        place.Kind = TPalmSettingsPlace::StandIn;
        place.Store = std::move(file);
        return place;
    }
    for (const std::string& prefix : WinePrefixCandidates()) {
        auto wine = std::make_unique<TWineRegistry>(prefix);
        std::string why;
        if (!wine->Load(why)) {
            place.PassedOver.push_back(prefix + ": " + why);
            continue;
        }
        if (!HoldsPalmDesktop(*wine)) {
            place.PassedOver.push_back(prefix + ": no Palm Desktop settings in its user.reg");
            continue;
        }
        place.Kind = TPalmSettingsPlace::WinePrefix;
        place.Where = prefix;
        place.Store = std::move(wine);
        return place;
    }
    // Kind stays Nowhere, yet Store is set, so a caller may open keys without a null check and
    // finds none.
    place.Store = std::move(file);
    return place;
}

std::unique_ptr<TRegistry> MakePlatformRegistry() {
    return FindPalmSettings().Store;
}
#endif
