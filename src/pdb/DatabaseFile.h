#pragma once

#include <string>
#include <vector>

#include "document/Document.h"
#include "document/UserPort.h"
#include "pdb/MainHooks.h"

struct TDatabaseInfo;

// Reads the database file at path into the document and makes it the open
// table. An empty path asks with the Open dialog. Refusals are shown through
// the port; the document is left as the failed step leaves it. True when the
// table was replaced; false when stopped, cancelled or refused. A path
// given goes into the recent-file list, as a chosen one does, when
// addToRecent is set.
//
// A file that cannot be written (hooks permitting) is refused as always and
// then offered as a read-only view; ReadOnly opens any file so, without a
// question. A view is opened for reading only and never written. A damaged
// database is offered to be rescued (hooks permitting). header, when given,
// receives the file's header as read.
enum class TOpenAccess { Editable, ReadOnly };
bool OpenDatabase(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                  bool addToRecent = false, TOpenAccess access = TOpenAccess::Editable,
                  TDatabaseInfo* header = nullptr);

// Starts reading the database file at path on a thread of its own, for the
// next OpenDatabase, which takes the table read when it opens that file, it
// is still the same and nothing remembered bears on it; otherwise that open
// reads the file itself, as always, with every question and refusal. For the
// file named at start-up, read while the window is built.
void ReadDatabaseAhead(const std::string& path);
// How many opens of this process took a table read ahead.
int ReadAheadsTaken();

// Reads the database file at path into doc, read-only and without a word
// to the user: false with the refusal's text in why.
bool ReadDatabaseQuietly(const std::string& path, TDocument& doc, std::string& why);

// Reads what can be read of the damaged database at path into doc as a new
// table (no file name, marked changed) and says what was left out. True
// when the table was replaced.
bool RescueIntoDocument(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                        const std::string& path);

// Shows through the port what differs between table (called tableName) and
// the database file at path; the file's side comes first when fileFirst.
// A file that cannot be read is said instead.
void ShowChangesWithFile(TUserPort& port, const TCellTable& table, const std::string& tableName,
                         const std::string& path, bool fileFirst);

// What a database file holds, short of its cells.
struct TDatabaseSummary {
    std::string DatabaseName;
    TDateTime DatabaseDate;
    int RecordCount = 0;
    std::vector<std::string> FieldNames;
    std::vector<int> ColumnWidths; // in pixels, by field
};

// Reads the file at path with every check and refusal of OpenDatabase (the
// Open dialog aside: path is a file), but stores no cell; the document is
// not touched. True when OpenDatabase would have taken the file.
bool ReadDatabaseSummary(TUserPort& port, TMainHooks& hooks, const std::string& path,
                         TDatabaseSummary& summary);

// Writes the document as a database file. target: empty = Save, "?" = Save
// As, a path of two or more characters = exactly that path (no backup,
// FileName unchanged). True only after a complete write.
bool SaveDatabase(TDocument& doc, TUserPort& port, const std::string& target);
