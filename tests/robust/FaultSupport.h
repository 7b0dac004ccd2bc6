#pragma once

// Helpers for the tests that make saves fail for real: work done in a child
// process (which may limit its file sizes, mount a small file system of its
// own or be killed), and tables that tell their versions apart.

#include <functional>
#include <string>

#include "document/CellTable.h"
#include "document/Document.h"

// Runs work in a forked child and gives back what it returned: "" when all
// went well, else an account of what went wrong. A child that dies gives a
// note of that instead.
std::string RunInChild(const std::function<std::string()>& work);

// In the calling child: a file system of its own of the given size, mounted
// on folder and seen by no other process; it goes when the child ends. ""
// when mounted, else why not.
std::string MountSmallDisk(const std::string& folder, std::size_t bytes);

// The free bytes of the file system that holds path.
long long FreeBytes(const std::string& path);

// Version number version of a table of fields x records cells, each cell
// naming its version, so that no two versions share a cell.
TDocument VersionDoc(int version, int fields, int records);
// The version that a database name of VersionDoc gives, or -1.
int VersionOfName(const std::string& databaseName);

// The table of a database file, read as Open reads it; false, with the
// message in fault, when it does not open.
bool ReadDatabaseTable(const std::string& path, TDocument& doc, std::string& fault);

// "" when the two tables have the same cells, else where they differ.
std::string CompareCells(const TCellTable& got, const TCellTable& expected);
