/*
 * Stores the window's rectangle as four decimal numbers; one key that does not parse voids the
 * whole rectangle on reading.
 */
#include "settings/WindowPlace.h"

#include <charconv>
#include <string>

namespace {
const char kSection[] = "Window";

std::optional<int> ReadNumber(TProfile& profile, const char* key) {
    const std::string text = profile.ReadString(kSection, key);
    int value = 0;
    const char* end = text.data() + text.size();
    // The number must fill the whole text: "12px" stops early and is refused, as are a leading
    // blank or '+' and a value too large for int. "-8" passes.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<TWindowPlace> TWindowPlace::Read(TProfile& profile) {
    const auto left = ReadNumber(profile, "Left"), top = ReadNumber(profile, "Top");
    const auto width = ReadNumber(profile, "Width"), height = ReadNumber(profile, "Height");
    if (!left || !top || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return TWindowPlace{*left, *top, *width, *height};
}

bool TWindowPlace::Write(TProfile& profile) const {
    bool ok = true;
    for (const auto& [key, value] :
         {std::pair{"Left", Left}, {"Top", Top}, {"Width", Width}, {"Height", Height}})
        ok = profile.WriteString(kSection, key, std::to_string(value)) && ok;
    return ok;
}
