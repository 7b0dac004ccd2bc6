#pragma once

#include <string>
#include <vector>

#include "document/Document.h"
#include "pdb/DatabaseLayout.h"

// What can still be read of a damaged database file: the field names, the
// widths, and every data record that can be read whole, in the order of the
// record list. Nothing is refused for a fault the rest can do without; what
// was left out is noted with the reason.

struct TRescueLoss {
    int Record = 0;  // the data record's place in the record list, from 1
    std::string Why; // e.g. "data ends inside the record"
};

struct TRescue {
    bool IsDatabase = false; // a header of the Velmo layout
    TDocument Doc;           // the table rescued, its name and date
    int RecordsListed = 0;   // data records the record list names, as far as it can be read
    int RecordsRead = 0;
    std::vector<TRescueLoss> Lost;
    // Other damage, each a clause: "the record list ends after entry 12 of 40".
    std::vector<std::string> Notes;
    bool Anything() const { return RecordsRead > 0 && Doc.Table.ColCount() > 1; }
};

TRescue RescueDatabase(TByteSource& src);

// "2 of 40 records could not be read (records 7 and 19: data ends inside the
// record)", and the other damage; "all 40 records were read" when none was
// lost. where: what follows, e.g. "the rest is in OUT.pdb".
std::string RescueReport(const TRescue& rescue, const std::string& where);

// Reads the file at path (read-only) and rescues it; false with the system's
// words in error when it cannot be read at all.
bool RescueDatabaseFile(const std::string& path, TRescue& rescue, std::string& error);
