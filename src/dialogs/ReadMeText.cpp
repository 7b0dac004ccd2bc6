/*
 * Holds the whole user guide as one constant string and hands it out as a QString. The text is
 * made of three neighbouring literals, the middle one being VELMO_VERSION, which the compiler
 * joins into one; the macro must therefore expand to a string literal, not to a number or a
 * variable. The blanks around the macro name are needed, since a name directly after a closing
 * quote would be read as a literal suffix. In the raw parts line breaks, blanks, quotes and
 * backslashes count as typed, but a closing parenthesis followed directly by a double quote would
 * end the literal.
 */
#include "dialogs/ReadMeText.h"

// Kept to short lines: the Read Me window does not wrap.
static const char kReadMe[] = R"(Velmo-PC   Version )" VELMO_VERSION R"(
Editor for Velmo table databases
More information: velmo-pc.example.org
E-mail: velmo-pc@example.org


Overview
========

Velmo-PC shows and edits the Velmo databases of
your Palm handheld on a desktop computer with Linux
or Windows. A Velmo database is one table of up to
20 fields and 5000 records of short texts, kept in
a Palm database file with the extension .pdb.

The table is shown in a grid: the top row holds
the field names, the left column the record
numbers. The caption shows the database name, the
status bar the current cell, the size of the table,
the time of the database and its file. A "+" in
the status bar marks changes that are not saved.


Support and Suggestions
=======================

Questions, faults and ideas are welcome at
velmo-pc@example.org. Please say which version you
use (Help > About) and, for a fault, what you did
just before it happened.


Installation
============

Velmo-PC needs no installation. Start the program
file (Velmo_PC, or Velmo_PC.exe on Windows) from
any folder. It keeps the list of recently opened
files in its settings file Velmo_PC.ini.

To find your Palm users Velmo-PC reads the settings
of the Palm Desktop software. On Windows they are
in the registry. On Linux a small settings file in
your configuration folder stands in for them; the
README that comes with Velmo-PC tells where it lies
and what it holds. Without these settings Velmo-PC
works as well, only Install is not offered.


Creating a New Database
=======================

Choose File > New. Give the database a name of 1 to
31 characters and its size: the number of columns
(fields, 1 to 20) and of rows (records, 1 to 5000).
Velmo-PC creates an empty table with the field
names Field 1, Field 2 and so on. It is written
to disk at the first save.


Opening an Existing Database
============================

Choose File > Open and pick a .pdb file. Only
databases of the Velmo layout can be opened; other
Palm databases are refused with a message. The
Palm Desktop keeps backups of your handheld's
databases in the Backup folder of your Palm user's
folder; you can open them from there. The last five
files you opened are listed at the end of the File
menu.

When you save, the previous file is kept beside the
new one as a backup with the extension .pd_.


Importing a Text File
=====================

File > Import reads a text file in which every line
is one record and the fields are separated by
commas, tabs or semicolons. Choose the separator
with the type of file in the dialog. The first line
gives the field names. Velmo-PC asks when the lines
do not all have the same number of fields.


Saving a Database
=================

File > Save writes the table back to its file;
File > Save as writes it under a new name. Each
save keeps the previous file as a backup with the
extension .pd_.

Do not save into the Palm user's Backup folder
under the database's own name: the next HotSync may
overwrite the file there with the handheld's copy.

If another program changed the file since Velmo-PC
opened or last saved it, Save first asks whether to
replace it. No saves nothing and keeps your changes
in the table; Yes saves, and the other program's
version becomes the .pd_ backup.

While the table has unsaved changes, Velmo-PC keeps
a recovery copy of it, a few seconds behind your
typing. If Velmo-PC is killed or the computer stops,
the next start offers to restore the changes. Answer
No and the table is kept as a database file in the
recovery folder; the message says where. The folder
is ~/.local/state/Velmo-PC/recovery (on Windows
Velmo-PC\recovery in the local application data).
It must be yours alone: one that is a link or
another user's is refused, and no copies are kept.
While no copy can be written (a full disk, for
instance), the status bar shows "No recovery copy".


Exporting a Database
====================

File > Export writes the table as a text file,
with commas, tabs or semicolons between the fields
and the field names in the first line. A former
file of the same name is kept as a backup. The
export can be imported again.


Installing a Database on the Handheld
=====================================

File > Install puts a copy of the database into the
install folder of the Palm user chosen in Edit >
DB Properties. At the next HotSync the HotSync
Manager installs it on the handheld and removes it
from that folder. The database itself is saved only
when "Backup Database at Hotsync" is ticked in
DB Properties, or when you save it yourself.


Printing a Database
===================

File > Print prints the whole table: the database
name and a page number at the top of each page,
then the field names and one line per record. A
table too wide or too long for one page is printed
on several pages of whole columns and bands of
records. A printer that writes a PDF file receives
all pages in the one file.


Editing the Database Information
================================

Click a cell and type to change it. Tab moves to
the next cell, Shift+Tab to the one before.

A double click opens the cell's whole entry, up to
199 characters, in a larger window; there you can
also change the field's name and width.

Drag the lines between the column headers to make
columns wider or narrower. Drag a record number or
a field name to move the record or the field.

A right click offers Cut, Copy and Paste of one
cell.

The Tools menu sorts the records by the column of
the selected cell, finds text, and appends,
inserts or deletes rows and columns.


Undo, Redo and Ranges
=====================

Edit > Undo (Ctrl+Z) takes back the last change,
Edit > Redo (Ctrl+Y or Ctrl+Shift+Z) makes it
again; the menu names the change, for example
"Undo Sort normal". Every change to the table is
one step: a typed cell edit, the Edit Cell dialog,
Cut and Paste, the row and column commands,
sorting, dragging a record or a field, and the
database name. Column widths and moving the cursor
are not steps. Undo back to the last save and the
"+" in the status bar goes away; a sort never sets
it. Open, New, Import and Close start afresh. At
least the last 100 steps are kept.

Select a range of cells with the mouse or with
Shift and the arrow keys; Ctrl+A selects all data
cells. Field names and record numbers are never
part of a range.

Ctrl+C copies the range for a spreadsheet: cells
separated by tabs, one line per record, and also
as a table for office programs. Ctrl+X copies it
and empties it; Delete empties it.

Ctrl+V pastes text with tabs or several lines into
a block that starts at the current cell. The table
does not grow: what does not fit is left out, and
a message says how many cells were. One line
without tabs goes into the current cell alone.
Each cell keeps at most 199 characters; characters
outside the Western character set become "?".

F8, F9 and F10 still cut, copy and paste one cell.


Terms of Use
============

Velmo-PC is free software under the MIT License.
Its licence agreement, the conditions for passing
copies on and the disclaimer of warranty are these:

MIT License

Copyright (c) 2026 The Velmo-PC developers

Permission is hereby granted, free of charge, to
any person obtaining a copy of this software and
associated documentation files (the "Software"), to
deal in the Software without restriction, including
without limitation the rights to use, copy, modify,
merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to
whom the Software is furnished to do so, subject to
the following conditions:

The above copyright notice and this permission
notice shall be included in all copies or
substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY
OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT
LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND
NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR
COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES
OR OTHER LIABILITY, WHETHER IN AN ACTION OF
CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR
IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER
DEALINGS IN THE SOFTWARE.
)";

// The guide describes behaviour that is coded elsewhere, so the two must be changed together. It
// gives 1 to 31 characters for a database name, as the warning in TPropertiesForm does, and it
// quotes the caption "Backup Database at Hotsync" from the same dialog. Its account of pasting,
// with a table that does not grow and a count of the cells left out, is what PasteBlock does and
// returns in LeftOut. The rule that field names and record numbers stay out of a range is kept by
// ClipToData.
QString ReadMeText() {
    // The bytes are decoded as UTF-8, so a character outside ASCII must be stored in that encoding
    // in the literal. Decoding runs to the terminating zero, and a zero byte inside the text would
    // cut the guide off there. The line ends stay in the result, and the text control makes a new
    // paragraph of each. A new QString is built at each call; THelpForm calls once, in its
    // constructor, and so needs no copy kept here.
    return QString::fromUtf8(kReadMe);
}
