/*
 * Runs the contract cases on the real registry of the current user. All cases share one tree below
 * kContractRoot, so it is deleted before and after each world; two runs at once for the same user
 * would disturb each other.
 */
#include "RegistryContract.h"
#include "Utf16Text.h"

#include <gtest/gtest.h>

// The others write and read the real hive through the wide functions, as
// a Unicode program does.
namespace {

class TWin32World : public TRegistryWorld {
public:
    TWin32World() : Port_(MakePlatformRegistry()) { Clear(); }
    ~TWin32World() override { Clear(); }

    TRegistry& Port() override { return *Port_; }

    void PutString(const std::string& key, const std::string& name,
                   const std::string& utf8) override {
        const std::wstring text = Wide(utf8);
        // The size is in bytes and counts the terminator: "A" is two wide characters, so 4 bytes.
        Put(key, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }

    void PutDword(const std::string& key, const std::string& name, std::uint32_t value) override {
        const DWORD data = value;
        Put(key, name, REG_DWORD, &data, sizeof data);
    }

    std::optional<std::uint32_t> GetDword(const std::string& key,
                                          const std::string& name) override {
        DWORD data = 0, size = sizeof data;
        // The type filter makes the call fail for a value that is no REG_DWORD, so a string ends
        // as nullopt just like a missing value.
        if (RegGetValueW(HKEY_CURRENT_USER, Wide(key).c_str(), Wide(name).c_str(), RRF_RT_REG_DWORD,
                         nullptr, &data, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return data;
    }

private:
    static void Clear() {
        const LONG rc = RegDeleteTreeW(HKEY_CURRENT_USER, Wide(kContractRoot).c_str());
        // No tree at all is fine, as before the first case. The ASSERT macros return from their
        // function, which a constructor or destructor does not allow; a failure here ends Clear
        // alone.
        ASSERT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) << rc;
    }

    static void Put(const std::string& key, const std::string& name, DWORD type, const void* data,
                    std::size_t size) {
        HKEY handle = nullptr;
        // Creates the missing keys along the path and opens those that exist, so several seeds can
        // go into one key.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(handle, Wide(name).c_str(), 0, type,
                                 static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }

    std::unique_ptr<TRegistry> Port_;
};

} // namespace

std::unique_ptr<TRegistryWorld> MakeRegistryWorld() {
    return std::make_unique<TWin32World>();
}
