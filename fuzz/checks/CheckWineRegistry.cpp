/*
 * Reads arbitrary bytes as a Wine registry text, notes each listed value, sets one number and
 * reads the result again. The new number must be found, the number of sections may grow by one at
 * the most, and the other noted values must be unchanged.
 */
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "CheckSupport.h"
#include "ReaderChecks.h"
#include "palm/WineRegText.h"

namespace {
const char kHotSync[] = "Software\\Palm Computing\\Pilot Desktop\\HotSync Manager";

// A value as it was before the change. Value is empty when FindValue gave nothing for a listed
// name, and that too must stay so.
struct TSeen {
    QString Key, Name;
    std::optional<TWineRegText::TValue> Value;
};

// Two absent values are equal, and an absent one differs from a present one. The contents are
// looked at only when both are there.
bool Same(const std::optional<TWineRegText::TValue>& a,
          const std::optional<TWineRegText::TValue>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->Type == b->Type && a->Text == b->Text && a->Number == b->Number);
}

std::string Utf8(const QString& s) {
    return s.toStdString();
}
} // namespace

std::string CheckWineRegistryBytes(const unsigned char* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TWineRegText file(bytes);
    if (file.Bytes() != bytes)
        return "the file is not kept as read";
    const QStringList keys = file.Keys();
    std::vector<TSeen> before;
    for (const QString& key : keys) {
        if (!file.KeyExists(key))
            return "the key of a section does not exist: " + Utf8(key);
        for (const QString& name : file.ValueNames(key)) {
            before.push_back({key, name, file.FindValue(key, name)});
        }
    }

    // The value Install sets, in the HotSync Manager key or, when the last
    // byte is odd, in the first key the file names.
    QString key = QString::fromLatin1(kHotSync);
    // The test for an empty list guards front(), which needs an element.
    if (size > 0 && (data[size - 1] & 1) && !keys.isEmpty())
        key = keys.front();
    const QString name = QStringLiteral("Install7");
    // The number varies with the input: 16 bytes give 0x01020314.
    const std::uint32_t value = 0x01020304u + static_cast<std::uint32_t>(size);
    file.SetDword(key, name, value, 1798982257);

    const TWineRegText again(file.Bytes());
    const auto got = again.FindValue(key, name);
    if (!got || got->Type != TWineRegText::TType::Dword || got->Number != value)
        return "the value set is not found in the file read again, key " + Utf8(key);
    if (!again.KeyExists(key))
        return "the key of the value set does not exist";
    // One section more is right when the key was not in the file before; fewer would mean one was
    // lost.
    const QStringList keysAgain = again.Keys();
    if (keysAgain.size() < keys.size() || keysAgain.size() > keys.size() + 1)
        return "the file read again has " + std::to_string(keysAgain.size()) + " sections, " +
               std::to_string(keys.size()) + " before";
    for (const TSeen& seen : before) {
        // Both keys are normalised and compared without case, so another spelling of the key just
        // set is skipped and not reported as a change.
        if (NormaliseWineKey(seen.Key).compare(NormaliseWineKey(key), Qt::CaseInsensitive) == 0 &&
            seen.Name.compare(name, Qt::CaseInsensitive) == 0)
            continue;
        if (!Same(again.FindValue(seen.Key, seen.Name), seen.Value))
            return "value " + Utf8(seen.Name) + " of " + Utf8(seen.Key) +
                   " changed after setting another value";
    }
    return {};
}
