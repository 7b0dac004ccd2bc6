#include "palm/Registry.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {
class TWin32Registry : public TRegistry {
public:
    Key OpenKey(Key parent, const std::string& subKey) override {
        const HKEY base = parent ? reinterpret_cast<HKEY>(parent) : HKEY_CURRENT_USER;
        HKEY key = nullptr;
        // Write access where granted (the install value), reading otherwise.
        LONG rc = RegOpenKeyExA(base, subKey.c_str(), 0, KEY_READ | KEY_SET_VALUE, &key);
        if (rc == ERROR_ACCESS_DENIED)
            rc = RegOpenKeyExA(base, subKey.c_str(), 0, KEY_READ, &key);
        return rc == ERROR_SUCCESS ? reinterpret_cast<Key>(key) : 0;
    }

    bool ReadString(Key key, const std::string& name, char* buffer, std::size_t capacity) override {
        if (!key || !buffer || capacity == 0)
            return false;
        // RegGetValue checks the type and guarantees the terminator.
        DWORD size = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
        const LONG rc = RegGetValueA(reinterpret_cast<HKEY>(key), nullptr, name.c_str(),
                                     RRF_RT_REG_SZ, nullptr, buffer, &size);
        if (rc != ERROR_SUCCESS) {
            buffer[0] = '\0';
            return false;
        }
        return true;
    }

    bool SetDword(Key key, const std::string& name, std::uint32_t value) override {
        if (!key)
            return false;
        const DWORD data = value;
        return RegSetValueExA(reinterpret_cast<HKEY>(key), name.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
    }

    void CloseKey(Key key) override {
        if (key)
            RegCloseKey(reinterpret_cast<HKEY>(key));
    }
};
} // namespace

std::unique_ptr<TRegistry> MakePlatformRegistry() {
    return std::make_unique<TWin32Registry>();
}
