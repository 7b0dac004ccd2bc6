#pragma once

#include <cstddef>
#include <string>

// Path pieces shared by import and export. Paths are in the platform's own
// encoding; the folder separators are those of the platform.

// Index of the first character of the file name (after the last folder
// separator).
namespace TextPath {
size_t NameStart(const std::string& path);
// Index of the last full stop of the file name, or path.size() when it has
// none.
size_t ExtensionStart(const std::string& path);
} // namespace TextPath
