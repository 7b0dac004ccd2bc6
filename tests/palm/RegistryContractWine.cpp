#include <gtest/gtest.h>
#include <memory>

#include "RegistryContract.h"
#include "TempDir.h"
#include "WineTestPrefix.h"
#include "palm/WinePrefix.h"

// The others write and read the prefix's registry with `wine reg add` and
// `wine reg query`; the port reads its user.reg, once Wine has written it.
namespace {

class TWineWorld : public TRegistryWorld {
public:
    TRegistry& Port() override {
        Prefix_.EndServer();
        Port_ = std::make_unique<TWineRegistry>(Prefix_.Path);
        return *Port_;
    }
    void PutString(const std::string& key, const std::string& name,
                   const std::string& utf8) override {
        EXPECT_TRUE(Prefix_.AddString(key, name, utf8)) << key << " " << name;
    }
    void PutDword(const std::string& key, const std::string& name, std::uint32_t value) override {
        EXPECT_TRUE(Prefix_.AddDword(key, name, value)) << key << " " << name;
    }
    std::optional<std::uint32_t> GetDword(const std::string& key,
                                          const std::string& name) override {
        return Prefix_.QueryDword(key, name);
    }

private:
    TTempDir Dir_;
    TPalmHome Home_{Dir_.File("home")};
    TWineTestPrefix Prefix_{Dir_.File("prefix")};
    std::unique_ptr<TWineRegistry> Port_;
};

} // namespace

std::unique_ptr<TRegistryWorld> MakeWineRegistryWorld(std::string& why) {
    why = TWineTestPrefix::Unavailable();
    return why.empty() ? std::make_unique<TWineWorld>() : nullptr;
}
