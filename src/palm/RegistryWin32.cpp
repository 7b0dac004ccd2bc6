/*
 * Serves the registry interface from the Windows registry, starting at the current user's hive. A
 * key handle is the HKEY itself cast to an integer, 0 meaning a key that did not open, so each
 * method casts it back and no table of open keys is kept. Names and texts change between the
 * platform's encoding and UTF-16 at each call. A handle from OpenKey stays open until it is passed
 * to CloseKey.
 */
#include "palm/Registry.h"

#include <cstring>

#include "files/PlatformTextWin32.h"

#include "files/Win32Api.h"

// The registry is spoken to in UTF-16, so that a character the ANSI code
// page lacks comes as '?' (see PlatformTextWin32.h).
namespace {
class TWin32Registry : public TRegistry {
public:
    Key OpenKey(Key parent, const std::string& subKey) override {
        const HKEY base = parent ? reinterpret_cast<HKEY>(parent) : HKEY_CURRENT_USER;
        const std::wstring name = PlatformToWide(subKey);
        HKEY key = nullptr;
        // Write access where granted (the install value), reading otherwise.
        LONG rc = RegOpenKeyExW(base, name.c_str(), 0, KEY_READ | KEY_SET_VALUE, &key);
        if (rc == ERROR_ACCESS_DENIED)
            rc = RegOpenKeyExW(base, name.c_str(), 0, KEY_READ, &key);
        return rc == ERROR_SUCCESS ? reinterpret_cast<Key>(key) : 0;
    }

    bool ReadString(Key key, const std::string& name, char* buffer, std::size_t capacity) override {
        if (!buffer || capacity == 0)
            return false;
        // Emptied before anything else can fail, so that a caller who gets false finds an empty
        // string and not old bytes.
        buffer[0] = '\0';
        std::wstring wide;
        if (!key || !Read(reinterpret_cast<HKEY>(key), PlatformToWide(name), wide))
            return false;
        const std::string text = WideToPlatform(wide);
        // size() leaves out the terminator: 32 bytes of text need a capacity of 33. A longer text
        // is refused whole, not cut.
        if (text.size() >= capacity)
            return false;
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
    }

    bool SetDword(Key key, const std::string& name, std::uint32_t value) override {
        if (!key)
            return false;
        const DWORD data = value;
        return RegSetValueExW(reinterpret_cast<HKEY>(key), PlatformToWide(name).c_str(), 0,
                              REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                              sizeof data) == ERROR_SUCCESS;
    }

    void CloseKey(Key key) override {
        if (key)
            RegCloseKey(reinterpret_cast<HKEY>(key));
    }

private:
    // RegGetValue checks the type and guarantees the terminator; the value
    // may grow between asking its size and reading it.
    static bool Read(HKEY key, const std::wstring& name, std::wstring& text) {
        for (;;) {
            DWORD size = 0;
            if (RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
                ERROR_SUCCESS)
                return false;
            // The size is in bytes: 12 bytes make 6 characters, and with one to spare the second
            // call is offered 14 bytes.
            std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
            size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
            const LONG rc = RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr,
                                         data.data(), &size);
            if (rc == ERROR_MORE_DATA)
                continue;
            if (rc != ERROR_SUCCESS)
                return false;
            // Assigning from a pointer stops at the first NUL, which drops the terminator and the
            // spare characters.
            text.assign(data.c_str());
            return true;
        }
    }
};
} // namespace

std::unique_ptr<TRegistry> MakePlatformRegistry() {
    return std::make_unique<TWin32Registry>();
}
