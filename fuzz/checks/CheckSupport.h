#pragma once

#include <cstddef>
#include <string>

class TDocument;

// A folder of this process's own for the files the checks write, removed
// when the process ends.
const std::string& ScratchFolder();
std::string ScratchFile(const std::string& name);

void WriteBytes(const std::string& path, const void* data, std::size_t size);
std::string ReadBytes(const std::string& path);

// "what: got <a>, expected <b>" with unprintable bytes escaped, shortened.
std::string Mismatch(const std::string& what, const std::string& got, const std::string& expected);

// Gives the document a table that holds texts everywhere, and values of its
// own, so that anything a reader fails to replace shows.
void FillWithStaleTexts(TDocument& doc, int rows);
