/*
 * Runs the contract cases on a text file: each world points VELMO_REGISTRY at its own
 * registry.reg, then lets the platform's port work on it. The port and the others' side meet only
 * in that file, so nothing is cached between them here. Seeds must all be put before the port
 * writes, because each put builds the whole file anew from the seeds alone.
 */
#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <vector>

#include "RegistryContract.h"
#include "TempDir.h"
#include "palm/RegistryFile.h"

// The others write the stand-in file as the registry editor exports a hive
// (UTF-16LE with byte-order mark, CR LF) and read it with the file's parser.
namespace {

// Backslashes are doubled first. In the other order the backslash put before a quote would be
// doubled too, and the quote would end the string. a"b becomes "a\"b" with its outer quotes.
QString Quote(const QString& text) {
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'"', QStringLiteral("\\\""));
    return u'"' + out + u'"';
}

class TFileWorld : public TRegistryWorld {
public:
    TFileWorld() : Saved_(qgetenv("VELMO_REGISTRY")) {
        qputenv("VELMO_REGISTRY", QByteArray::fromStdString(Path_));
        Port_ = MakePlatformRegistry();
    }
    ~TFileWorld() override {
        // A null array means the variable was not set, which is not the same as set but empty, so
        // it is removed instead of set to nothing.
        Saved_.isNull() ? qunsetenv("VELMO_REGISTRY") : qputenv("VELMO_REGISTRY", Saved_);
    }

    TRegistry& Port() override { return *Port_; }

    void PutString(const std::string& key, const std::string& name,
                   const std::string& utf8) override {
        Put(key, Quote(QString::fromStdString(name)) + u'=' + Quote(QString::fromStdString(utf8)));
    }

    void PutDword(const std::string& key, const std::string& name, std::uint32_t value) override {
        // Padded to eight hex digits: 7 gives dword:00000007.
        Put(key, Quote(QString::fromStdString(name)) + QStringLiteral("=dword:") +
                     QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')));
    }

    std::optional<std::uint32_t> GetDword(const std::string& key,
                                          const std::string& name) override {
        const TRegFileText file =
            ParseRegistryFile(QByteArray::fromStdString(ReadFileBytes(Path_)));
        const QString section = QStringLiteral("HKEY_CURRENT_USER\\") + QString::fromStdString(key);
        std::optional<std::uint32_t> found;
        bool inKey = false;
        // The walk goes on after a match, so the last line of that name counts, and one of another
        // type resets the result to nullopt. A key may be spread over several sections, as Put
        // writes it.
        for (const TRegFileLine& line : file.Lines) {
            if (line.Type == TRegFileLine::Section)
                inKey = line.Key.compare(section, Qt::CaseInsensitive) == 0;
            else if (inKey && !line.Name.isEmpty() &&
                     line.Name.compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                found =
                    line.Type == TRegFileLine::Dword ? std::optional(line.Number) : std::nullopt;
        }
        return found;
    }

private:
    void Put(const std::string& key, const QString& line) {
        Sections_.push_back({QString::fromStdString(key), line});
        QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n");
        for (const auto& [k, value] : Sections_)
            text += QStringLiteral("\r\n[HKEY_CURRENT_USER\\") + k + QStringLiteral("]\r\n") +
                    value + QStringLiteral("\r\n");
        const std::u16string wide = text.toStdU16String();
        // The mark FF FE announces low byte first, and the loop keeps to that: 'A' goes out as 41
        // 00.
        std::string bytes = "\xFF\xFE";
        for (char16_t c : wide) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        WriteFileBytes(Path_, bytes);
    }

    TTempDir Dir_;
    // Needs Dir_ declared above it, and is itself ready when the constructor's body hands it to
    // the environment.
    std::string Path_ = Dir_.File("registry.reg");
    QByteArray Saved_;
    std::unique_ptr<TRegistry> Port_;
    std::vector<std::pair<QString, QString>> Sections_;
};

} // namespace

std::unique_ptr<TRegistryWorld> MakeRegistryWorld() {
    return std::make_unique<TFileWorld>();
}
