// The main window's editing commands: cells, ranges, rows, columns, sorting, and the other windows
// they open.

#include "app/MainWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include "app/RangeClipboard.h"
#include "app/TableGrid.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/EditCellDialog.h"
#include "dialogs/FindDialog.h"
#include "dialogs/PropertiesDialog.h"
#include "dialogs/ReadMeWindow.h"
#include "dialogs/RecordView.h"
#include "dialogs/ReplaceDialog.h"
#include "document/Cp1252.h"
#include "document/Sort.h"
#include "document/TableOps.h"
#include "files/AnsiText.h"
#include "settings/RegionalSettings.h"
#include "widgets/AnsiInput.h"
#include "widgets/Beep.h"
#include "widgets/CellText.h"
#include "widgets/Contrast.h"

namespace {
const int kTypedLimit = static_cast<int>(kCellTextLimit);
// The frame of the current cell, in its text colour.
const int kCurrentCellFrame = 2;
} // namespace

void TMainWindow::EditProperties() {
    FinishEditing();
    TUndoStep step(History, "DB Properties");
    CreateDialogs();
    Properties_->exec();
    NameGrid();
}

void TMainWindow::Find() {
    FinishEditing();
    CreateDialogs();
    Find_->exec();
}

void TMainWindow::Replace() {
    FinishEditing();
    CreateDialogs();
    Replace_->exec();
}

void TMainWindow::ShowRecordView() {
    CreateDialogs();
    if (RecordView_->isActiveWindow()) {
        RecordView_->EndTyping();
        activateWindow();
        Grid_->setFocus();
        return;
    }
    FinishEditing();
    RecordView_->ShowBeside(this);
}

void TMainWindow::RunTableCommand(void (*command)(TDocument&, TUserPort&), const char* name) {
    FinishEditing();
    TUndoStep step(History, name);
    command(Doc, Port);
}

void TMainWindow::SortCommand(int direction, const char* name) {
    FinishEditing();
    // Sorting is no change to save; its step keeps only the order it left.
    TUndoStep step(History, name, false);
    History.RecordReorder(
        [&] { return SortByColumn(Doc, Port, direction, SystemDecimalSeparator()); });
}

void TMainWindow::SortAscending() {
    SortCommand(+1, "Sort normal");
}

void TMainWindow::SortDescending() {
    SortCommand(-1, "Sort reverse");
}

void TMainWindow::AppendRow() {
    RunTableCommand(&::AppendRow, "Append Row");
}

void TMainWindow::InsertRow() {
    RunTableCommand(&::InsertRow, "Insert Row");
}

void TMainWindow::DeleteRow() {
    RunTableCommand(&::DeleteRow, "Delete Row");
}

void TMainWindow::AppendColumn() {
    RunTableCommand(&::AppendColumn, "Append Column");
}

void TMainWindow::InsertColumn() {
    RunTableCommand(&::InsertColumn, "Insert Column");
}

void TMainWindow::DeleteColumn() {
    RunTableCommand(&::DeleteColumn, "Delete Column");
}

void TMainWindow::ShowReadMe() {
    CreateDialogs();
    ReadMe_->ShowReadMe();
}

void TMainWindow::ShowAbout() {
    CreateDialogs();
    About_->exec();
}

// --- Editing ---------------------------------------------------------------

bool TMainWindow::GridKeyPress(int code, const QString& text) {
    // Outside the cell's editor Ctrl+A, C, V, X, Y and Z are commands; one
    // that cannot be given now (nothing to redo) is no key for the cell.
    constexpr int kCommandKeys[] = {1, 3, 22, 24, 25, 26};
    if (!Grid_->Editor() &&
        std::find(std::begin(kCommandKeys), std::end(kCommandKeys), code) != std::end(kCommandKeys))
        return false;
    // Escape changes nothing: in the editor it takes the typing back.
    if (code == 27)
        return true;
    if (code >= 32 && RefuseUnheldKey(text))
        return false;
    if (Doc.ReadOnly()) // a view takes no typing
        return false;
    const TCellTable& t = Doc.Table;
    if (static_cast<int>(t.Cells(t.Col(), t.Row()).size()) >= kTypedLimit && code > 27) {
        Beep();
        return false;
    }
    if (!Typing_ && !History.StepOpen()) {
        // A width dragged while the cell's editor is open is no part of it.
        History.BeginStep("Typing", true, false);
        Typing_ = true;
        ModifiedBeforeTyping_ = Doc.Modified();
    }
    Doc.SetModified(true);
    return true;
}

void TMainWindow::GridDoubleClicked() {
    if (Doc.Table.Col() >= 1 && Doc.Table.Row() >= 1 && Command("Edit1")->isEnabled())
        EditCell();
}

void TMainWindow::DrawCell(QPainter& painter, int c, int r, const QRect& rect, bool selected) {
    const TCellTable& t = Doc.Table;
    const QPalette& pal = Grid_->palette();
    const QString text = c < t.ColCount() && r < t.RowCount() ? FromAnsi(t.Cells(c, r)) : QString();
    QRect textArea = rect;
    if (c == 0 || r == 0) {
        painter.fillRect(rect, pal.color(QPalette::Base));
        // A light line left and top, the grid line right and bottom.
        textArea = rect.adjusted(1, 1, -1, -1);
        painter.setPen(GridLineColour(pal, pal.color(QPalette::Dark)));
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        const bool current = r == t.Row() || c == t.Col();
        const TFillAndText colours =
            current ? CurrentHeaderColours(pal)
                    : TFillAndText{pal.color(QPalette::Button), pal.color(QPalette::ButtonText)};
        painter.fillRect(textArea, colours.Fill);
        painter.setPen(colours.Text);
    } else {
        const TFillAndText colours =
            selected ? SelectionColours(pal)
                     : TFillAndText{pal.color(QPalette::Base), pal.color(QPalette::Text)};
        painter.fillRect(rect, colours.Fill);
        if (c == t.Col() && r == t.Row()) {
            // The current cell stands out inside a selection.
            const int w = kCurrentCellFrame;
            for (const QRect& side : {QRect(rect.left(), rect.top(), rect.width(), w),
                                      QRect(rect.left(), rect.bottom() - w + 1, rect.width(), w),
                                      QRect(rect.left(), rect.top(), w, rect.height()),
                                      QRect(rect.right() - w + 1, rect.top(), w, rect.height())})
                painter.fillRect(side, colours.Text);
        }
        painter.setPen(colours.Text);
    }
    painter.setClipRect(textArea);
    // The metrics are asked for only where there is much to cut: for an
    // empty grid they would load the font before anything is drawn in it.
    constexpr int kFewCharacters = 32;
    painter.drawText(QRect(rect.left() + 2, rect.top() + 2, rect.width() + 4096, rect.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text.size() <= kFewCharacters
                         ? text
                         : TextReachingPast(text, painter.fontMetrics(), textArea.width()));
}

// The grid has moved the field or record already, outside any step: that
// move and what follows it here are the step.
void TMainWindow::GridColumnMoved(int, int) {
    Doc.SetModified(true);
    History.CloseLooseStep("Move Field");
}

void TMainWindow::GridRowMoved(int, int) {
    Doc.SetModified(true);
    RenumberRecords(Doc, Port);
    History.CloseLooseStep("Move Record");
}

void TMainWindow::EditCell() {
    FinishEditing();
    TUndoStep step(History, "Edit Cell");
    CreateDialogs();
    EditCell_->exec();
}

void TMainWindow::CutCell() {
    FinishEditing();
    TUndoStep step(History, "Cut Cell");
    TCellTable& t = Doc.Table;
    QGuiApplication::clipboard()->setText(FromAnsi(t.Cells(t.Col(), t.Row())));
    t.SetCell(t.Col(), t.Row(), std::string());
    Doc.SetModified(true);
}

void TMainWindow::CopyCell() {
    FinishEditing();
    const TCellTable& t = Doc.Table;
    QGuiApplication::clipboard()->setText(FromAnsi(t.Cells(t.Col(), t.Row())));
}

void TMainWindow::PasteCell() {
    FinishEditing();
    TUndoStep step(History, "Paste Cell");
    TCellTable& t = Doc.Table;
    // The clipboard's text as it stands, tabs and line breaks too, as far as
    // a cell takes of a paste.
    const TClipboardFlavours clip = ReadClipboardFlavours(false);
    t.SetCell(t.Col(), t.Row(),
              clip.Text
                  ? Utf8ToCp1252(std::string_view(clip.Text->constData(),
                                                  static_cast<std::size_t>(clip.Text->size())),
                                 kPastedCellLimit)
                  : std::string());
    Doc.SetModified(true);
}

// --- Ranges ------------------------------------------------------------------

void TMainWindow::SelectAll() {
    FinishEditing();
    Grid_->SelectRange(Doc.Table.DataRange());
}

void TMainWindow::CopyRange() {
    FinishEditing();
    PutRangeOnClipboard(Doc.Table, Grid_->SelectedRange());
}

void TMainWindow::CutRange() {
    FinishEditing();
    const TCellRange range = Grid_->SelectedRange();
    PutRangeOnClipboard(Doc.Table, range);
    TUndoStep step(History, "Cut");
    ClearRange(Doc.Table, range);
    Doc.SetModified(true);
}

void TMainWindow::PasteRange() {
    FinishEditing();
    const TClipboardFlavours clip = ReadClipboardFlavours();
    TPasteSource source = clip.Source();
    if (source.Empty())
        return;
    TCellTable& t = Doc.Table;
    const TCellRange range = Grid_->SelectedRange();
    const bool inRange = t.Col() >= range.Left && t.Col() <= range.Right && t.Row() >= range.Top &&
                         t.Row() <= range.Bottom;
    const bool several = inRange && (range.Cols() > 1 || range.Rows() > 1);
    if (source.OneCell()) {
        // One cell fills a selected range, as in spreadsheets, or goes
        // whole into the current cell, as Paste Cell.
        TUndoStep step(History, "Paste");
        if (several)
            FillRange(t, range, source.CellText(MaxPastedText));
        else
            t.SetCell(t.Col(), t.Row(), source.CellText(kPastedCellLimit));
        Doc.SetModified(true);
        return;
    }
    TPasteResult result;
    {
        // The step ends before the box, so Undo is offered while it shows.
        TUndoStep step(History, "Paste");
        result = several ? source.PasteAt(t, range.Left, range.Top)
                         : source.PasteAt(t, t.Col(), t.Row());
        Doc.SetModified(true);
    }
    Grid_->SelectRange(result.Filled);
    if (result.LeftOut > 0)
        Port.MessageBox(std::to_string(result.LeftOut) +
                            (result.LeftOut == 1
                                 ? " cell did not fit into the table and was left out."
                                 : " cells did not fit into the table and were left out."),
                        "Information", TMsgIcon::Warning, TMsgButtons::Ok);
}

void TMainWindow::DeleteRange() {
    FinishEditing();
    const TCellRange range = Grid_->SelectedRange();
    if (range.Cols() <= 1 && range.Rows() <= 1)
        return; // on one cell Delete does nothing, as it always did
    TUndoStep step(History, "Delete");
    ClearRange(Doc.Table, range);
    Doc.SetModified(true);
}
