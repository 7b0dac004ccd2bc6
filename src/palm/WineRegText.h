#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The text form in which Wine keeps a prefix's registry (user.reg):
//
//   WINE REGISTRY Version 2
//   ;; All keys relative to REGISTRY\\User\\S-1-5-...
//   #arch=win64
//
//   [Software\\Palm Computing\\Pilot Desktop\\Core] 1798982257
//   #time=1dd9b84cd3ea892
//   "Path"="C:\\Program Files\\Palm"
//   "Install3"=dword:00000001
//   @="default"
//   "Expand"=str(2):"%ProgramFiles%\\Palm"
//   "Data"=hex:01,02,(a backslash: the bytes go on in the next line)
//     03
//
// Key paths are relative to the hive, their names separated by single
// backslashes here (escaped ones in the file), and match without regard to
// case, as do value names. Strings carry C-like escapes: \\ \" \n \r \t,
// \x and up to four hex digits, \ and up to three octal digits; other bytes
// are UTF-8. The file is kept as it was read, and a value set changes only
// its own line, so that Wine reads everything else back as it wrote it.
class TWineRegText {
public:
    explicit TWineRegText(std::string bytes = {});

    const std::string& Bytes() const { return Bytes_; }
    // The first line says "WINE REGISTRY Version 2".
    bool HasHeader() const;

    // The key of every section that names one, in file order.
    QStringList Keys() const;
    // The names of the values in key's sections (empty for the default).
    QStringList ValueNames(const QString& key) const;
    // A section for key or for a key below it.
    bool KeyExists(const QString& key) const;

    enum class TType { String, ExpandString, MultiString, Dword, Other };
    struct TValue {
        TType Type = TType::Other;
        QString Text;             // the strings; a multi-string's parts end in '\0'
        std::uint32_t Number = 0; // Dword
    };
    // The value name (empty or "@" for the default value) of key, as the
    // last line that sets it leaves it.
    std::optional<TValue> FindValue(const QString& key, const QString& name) const;

    // Sets a 32-bit value in the key's last section: a line of that name is
    // replaced (its continued lines too), else one is added after the
    // section's last line; a key without a section of its own gets one at
    // the end, stamped with unixTime.
    void SetDword(const QString& key, const QString& name, std::uint32_t value,
                  std::int64_t unixTime);

    // How a key path or value name stands in the file.
    static std::string EscapeText(const QString& text, char quote);

private:
    struct TSection {
        std::size_t Header = 0;    // where "[" starts
        std::size_t HeaderEnd = 0; // its line's end
        std::size_t Body = 0;      // the line after the header
        std::size_t End = 0;       // the next section's header, or the end
    };
    void Index();
    TSection Section(std::size_t index) const;
    bool HeaderNames(std::size_t index, const std::u16string& want, bool below) const;
    // The sections whose key is key (below: or below it), in file order.
    std::vector<std::size_t> SectionsOf(const QString& key, bool below) const;

    std::string Bytes_;
    // Where each section's header starts: four bytes a section, as a file
    // of nothing but headers has millions (it is held to far less than 4 GiB).
    std::vector<std::uint32_t> Sections_;
    bool OpenAtEnd_ = false; // the last line continues a value
    // Looked-up keys, so that each key costs one pass over the headers.
    mutable std::map<std::pair<QString, bool>, std::vector<std::size_t>> Found_;
};

// The hive key path the way the Palm lookup names it ("Software\\x\\y",
// surplus backslashes dropped), folded for comparison.
QString NormaliseWineKey(const QString& key);
