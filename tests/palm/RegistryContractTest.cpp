#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RegistryContract.h"
#include "dbfile/PlatformText.h"

// One table of cases, run against the Windows registry (under Wine) and the
// file stand-in alike: both must give the same answers.
namespace {

struct TSeed {
    std::string Key; // below kContractRoot
    std::string Name;
    std::string Utf8;                   // a string value, unless
    std::optional<std::uint32_t> Dword; // this is set
};

struct TRegistryCase {
    const char* Name;
    std::vector<TSeed> Hive; // what the others wrote before
    // Opened as the desktop lookup does: the base key, then a key below it.
    std::string Base, Sub;
    std::string Value;
    std::size_t Capacity = 0;         // read the string value into so many bytes,
    std::optional<std::uint32_t> Set; // or set the value to this number
    bool Opens = true;
    bool Succeeds = true;
    std::string Text;         // the string read, converted to code page 1252
    std::string ReadBackName; // the others then find Set under this name
};

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

const std::string kRoot = kContractRoot;
const std::string kCore = "Pilot Desktop\\Core";
const std::string kHotSync = "Pilot Desktop\\HotSync Manager";

std::vector<TRegistryCase> Cases() {
    const std::string path255 = "C:\\" + Repeat('p', 252);
    const std::string path256 = path255 + "q";
    return {
        {"MissingBaseKey",
         {},
         "Software\\Velmo Contract Missing",
         kCore,
         "Path",
         256,
         {},
         false,
         false,
         "",
         ""},
        {"MissingKey",
         {{"Pilot Desktop\\Preferences", "LastUserName", "A", {}}},
         kRoot,
         kCore,
         "Path",
         256,
         {},
         false,
         false,
         "",
         ""},
        {"MissingValue",
         {{kCore, "Other", "x", {}}},
         kRoot,
         kCore,
         "Path",
         256,
         {},
         true,
         false,
         "",
         ""},
        {"ValueIsNoString",
         {{kCore, "Path", "", 7u}},
         kRoot,
         kCore,
         "Path",
         256,
         {},
         true,
         false,
         "",
         ""},
        {"Value255FitsIn256",
         {{kCore, "Path", path255, {}}},
         kRoot,
         kCore,
         "Path",
         256,
         {},
         true,
         true,
         path255,
         ""},
        {"Value256DoesNotFitIn256",
         {{kCore, "Path", path256, {}}},
         kRoot,
         kCore,
         "Path",
         256,
         {},
         true,
         false,
         "",
         ""},
        {"Value256FitsIn257",
         {{kCore, "Path", path256, {}}},
         kRoot,
         kCore,
         "Path",
         257,
         {},
         true,
         true,
         path256,
         ""},
        {"UserNameInCodePage1252",
         {{"Pilot Desktop\\Preferences", "LastUserName", "Zoé Sørensen", {}}},
         kRoot,
         "Pilot Desktop\\Preferences",
         "LastUserName",
         4 * 32 + 1,
         {},
         true,
         true,
         "Zo\xE9 S\xF8rensen",
         ""},
        {"KeysAndNamesInAnotherCase",
         {{kCore, "Path", "C:\\Palm", {}}},
         "SOFTWARE\\velmo CONTRACT",
         "pilot desktop\\CORE",
         "pATH",
         256,
         {},
         true,
         true,
         "C:\\Palm",
         ""},
        {"DwordSetAndReadBack",
         {{kHotSync, "Other", "x", {}}},
         kRoot,
         kHotSync,
         "Install3",
         0,
         0xFFFFFFFEu,
         true,
         true,
         "",
         "Install3"},
        {"DwordOverAValueNamedInAnotherCase",
         {{kHotSync, "Install3", "", 0u}},
         kRoot,
         "PILOT DESKTOP\\hotsync manager",
         "INSTALL3",
         0,
         0x80000001u,
         true,
         true,
         "",
         "Install3"},
    };
}

class RegistryContract : public ::testing::TestWithParam<TRegistryCase> {};

TEST_P(RegistryContract, SameAnswerOnEveryPlatform) {
    const TRegistryCase& c = GetParam();
    const std::unique_ptr<TRegistryWorld> world = MakeRegistryWorld();
    for (const TSeed& seed : c.Hive) {
        const std::string key = kRoot + "\\" + seed.Key;
        if (seed.Dword)
            world->PutDword(key, seed.Name, *seed.Dword);
        else
            world->PutString(key, seed.Name, seed.Utf8);
    }
    TRegistry& reg = world->Port();
    const TRegistry::Key base = reg.OpenKey(0, c.Base);
    const TRegistry::Key key = base ? reg.OpenKey(base, c.Sub) : 0;
    EXPECT_EQ(key != 0, c.Opens);
    if (key && c.Capacity) {
        // A failed read must leave the buffer empty, not as it was.
        std::string buffer(c.Capacity, 'x');
        EXPECT_EQ(reg.ReadString(key, c.Value, buffer.data(), c.Capacity), c.Succeeds);
        EXPECT_EQ(PlatformToAnsi(buffer.c_str()), c.Text);
    }
    if (key && c.Set) {
        EXPECT_EQ(reg.SetDword(key, c.Value, *c.Set), c.Succeeds);
    }
    reg.CloseKey(key);
    reg.CloseKey(base);
    if (c.Set) {
        EXPECT_EQ(world->GetDword(kRoot + "\\" + kHotSync, c.ReadBackName), c.Set);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryContract, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TRegistryCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
