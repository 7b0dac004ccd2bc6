/*
 * Makes and removes a test's temporary folder under the system's own, and moves whole files in and
 * out as unchanged bytes.
 */
#include "TempDir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

TTempDir::TTempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("velmo-test-" + std::to_string(rd()));
        // False means the name is already taken, so another random one is tried; other errors
        // throw.
        if (std::filesystem::create_directory(p)) {
            Path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TTempDir::~TTempDir() {
    std::error_code ec;
    // With ec a failed removal is ignored, as a destructor must not throw.
    std::filesystem::remove_all(Path_, ec);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
