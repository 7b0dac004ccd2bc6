#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "files/FileChecks.h"
#include "palm/Registry.h"

// A registry export file ("Windows Registry Editor Version 5.00", sections
// [HKEY_CURRENT_USER\...], "Name"="text" and "Name"=dword:0000000n lines),
// standing in for the current user's hive where there is no Windows
// registry. UTF-8 (with or without byte-order mark) and UTF-16LE with
// byte-order mark, as exported on Windows, are read; a rewrite keeps the
// encoding and every line it does not change byte for byte. Hand-written
// rather than QSettings, which has its own case rules for names, reads
// neither this header nor UTF-16, and drops comments on writing.

struct TRegFileLine {
    enum Kind {
        Other,        // header, comment or malformed: kept, never read
        Blank,        // empty or white space only
        Section,      // [key path]; Key is empty when it names no key we can use
        String,       // "Name"="Text"
        Dword,        // "Name"=dword:Number
        OtherValue,   // "Name"=<other type or deletion>: a value that is no string
        Continuation, // a further line of the value above (after a trailing '\')
    };
    QByteArray Raw; // the line's bytes with its line end
    Kind Type = Other;
    QString Key;              // Section: "HKEY_CURRENT_USER\Software\...", normalised
    QString Name;             // values
    QString Text;             // String
    std::uint32_t Number = 0; // Dword
};

struct TRegFileText {
    enum Encoding { Utf8, Utf16Le };
    Encoding Coding = Utf8;
    QByteArray Bom;
    std::vector<TRegFileLine> Lines;
};

// Never fails: what cannot be understood becomes Other.
TRegFileText ParseRegistryFile(const QByteArray& bytes);
QByteArray SerializeRegistryFile(const TRegFileText& file);

// Finds the string value name in key (as the last line of the file that
// sets it leaves it); false when absent or of another type.
bool FindRegString(const TRegFileText& file, const QString& key, const QString& name,
                   QString& text);
// True when a section for key or for a key below it exists.
bool RegKeyExists(const TRegFileText& file, const QString& key);
// Sets a 32-bit value: replaces the value's lines where it is set, else adds
// it at the end of the key's last section, else adds the section at the end.
void SetRegDword(TRegFileText& file, const QString& key, const QString& name, std::uint32_t value);
// A string value as ReadString answers it: in the encoding of file names,
// into at most capacity bytes with the terminator; false when it does not
// fit (buffer then as it was).
bool CopyStringValue(const QString& text, char* buffer, std::size_t capacity);

// $VELMO_REGISTRY, else $XDG_CONFIG_HOME/Velmo-PC/registry.reg (default
// ~/.config).
QString RegistryFilePath();

// The store: the file is read again at an operation when it changed since
// (not at each one) and written at once by SetDword, so edits by others
// between two calls are not lost.
class TRegistryFile : public TRegistry {
public:
    explicit TRegistryFile(QString path);
    Key OpenKey(Key parent, const std::string& subKey) override;
    bool ReadString(Key key, const std::string& name, char* buffer, std::size_t capacity) override;
    bool SetDword(Key key, const std::string& name, std::uint32_t value) override;
    void CloseKey(Key key) override;
    std::string Refusal() const override { return Refusal_; }

    // Whether anything stands at the file's name (a file refused included):
    // the file is looked at, and read if it changed.
    bool FileExists() const;

private:
    // The file as read, again only when it changed since; null when it
    // exists but cannot be read (it must then not be overwritten). A
    // missing file is an empty store.
    const TRegFileText* Load() const;
    mutable std::optional<TRegFileText> Cache_;
    mutable std::optional<TFileVersion> Version_; // of the file read into Cache_
    mutable bool Present_ = false;

    QString Path_;
    mutable std::string Refusal_;
    std::map<Key, QString> Open_; // handle -> full key path
    Key Next_ = 1;
};
