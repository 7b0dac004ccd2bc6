#include "document/TableOps.h"

#include <algorithm>

namespace {

const char* const InfoCaption = "Information";
const char* const ConfirmCaption = "Confirm";

void Refuse(TUserPort& port, const char* text) {
    port.MessageBox(text, InfoCaption, TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok);
}

bool Confirm(TUserPort& port, const char* text) {
    return port.MessageBox(text, ConfirmCaption, TMsgIcon::Question, TMsgButtons::YesNo,
                           TMsgResult::Yes) == TMsgResult::Yes;
}

int Records(const TCellTable& t) {
    return t.RowCount() - 1;
}
int Fields(const TCellTable& t) {
    return t.ColCount() - 1;
}

// The current cell always lies in the data area; keep it there even if a
// caller left it on a header, so no command ever shifts row 0 or column 0.
void KeepCurrentInData(TCellTable& t) {
    t.SetCurrent(std::clamp(t.Col(), 1, std::max(1, t.ColCount() - 1)),
                 std::clamp(t.Row(), 1, std::max(1, t.RowCount() - 1)));
}

std::string NewFieldName(int c) {
    return "Field " + std::to_string(c);
}

} // namespace

void AppendRow(TDocument& doc, TUserPort& port) {
    TCellTable& t = doc.Table;
    if (Records(t) >= MaxRecords) {
        Refuse(port, "You can\xB4t have more than 5000 records");
        return;
    }
    TBusyPointer busy(port);
    doc.SetModified(true);
    int r = t.RowCount();
    t.SetRowCount(r + 1); // the new row comes empty
    t.SetCell(0, r, RecordNumberText(r));
    t.SetCurrent(1, r);
}

void InsertRow(TDocument& doc, TUserPort& port) {
    TCellTable& t = doc.Table;
    if (Records(t) >= MaxRecords) {
        Refuse(port, "You can\xB4t have more than 5000 records");
        return;
    }
    TBusyPointer busy(port);
    doc.SetModified(true);
    KeepCurrentInData(t);
    // The current row and every row below move down by one; the current
    // cell stays on the new, empty row.
    t.InsertRowAt(t.Row());
    WriteRecordNumbers(t, 1);
}

void DeleteRow(TDocument& doc, TUserPort& port) {
    TCellTable& t = doc.Table;
    if (t.RowCount() <= 2) {
        Refuse(port, "You can\xB4t delete the first row!");
        return;
    }
    if (!Confirm(port, "Do you really want to delete the selected row?"))
        return;
    TBusyPointer busy(port);
    doc.SetModified(true);
    KeepCurrentInData(t);
    int r = t.Row();
    t.RemoveRowAt(r); // pulls the current row back when it was the last
    WriteRecordNumbers(t, t.Row());
}

void AppendColumn(TDocument& doc, TUserPort& port) {
    TCellTable& t = doc.Table;
    if (Fields(t) >= MaxFields) {
        Refuse(port, "You can\xB4t have more than 20 columns in Velmo!");
        return;
    }
    TBusyPointer busy(port);
    doc.SetModified(true);
    int c = t.ColCount();
    t.SetColCount(c + 1); // the new column comes empty
    t.SetCurrent(c, 1);
    t.SetCell(c, 0, NewFieldName(c));
    t.SetColWidth(c, NewColumnWidth);
}

void InsertColumn(TDocument& doc, TUserPort& port) {
    TCellTable& t = doc.Table;
    if (Fields(t) >= MaxFields) {
        Refuse(port, "You can\xB4t have more than 20 columns in Velmo");
        return;
    }
    TBusyPointer busy(port);
    doc.SetModified(true);
    KeepCurrentInData(t);
    // The current column and those right of it move right with their names
    // and widths; the current cell stays, now in the new column.
    int c = t.Col();
    t.InsertColumnAt(c, NewColumnWidth);
    t.SetCell(c, 0, NewFieldName(c));
}

void DeleteColumn(TDocument& doc, TUserPort& port) {
    TCellTable& t = doc.Table;
    if (t.ColCount() <= 2) {
        Refuse(port, "You can\xB4t delete the first column!");
        return;
    }
    if (!Confirm(port, "Do you really want to delete the selected column?"))
        return;
    TBusyPointer busy(port);
    doc.SetModified(true);
    KeepCurrentInData(t);
    t.RemoveColumnAt(t.Col()); // pulls the current column back when it was the last
}

void RenumberRecords(TDocument& doc, TUserPort& port) {
    TBusyPointer busy(port);
    WriteRecordNumbers(doc.Table, 1);
}
