/*
 * Gives tests their surroundings: throwaway folders, whole-file reads and writes, conversion
 * between bytes and hex text, and a separate home for settings. Tests construct a TempDir, join
 * names to it and pass the paths to the file helpers, which work in binary mode so that CR LF
 * survives unchanged. The working directory and the environment variables belong to the whole
 * process, so changing them affects code far from the caller. prepareTestEnvironment has to run
 * before a QApplication is built, since Qt picks its platform then.
 */
#include "tests/support/testsupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdlib.h>
#include <stdexcept>

namespace tavrin::test {

namespace fs = std::filesystem;

TempDir::TempDir(bool chdirInto) : m_chdir(chdirInto) {
    std::random_device rd;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("tavrin-test-" + std::to_string(rd()) + "-" + std::to_string(attempt));
        std::error_code ec;
        // create_directory returns false for a folder that already exists, so a name in use leads
        // to another attempt and not to sharing.
        if (fs::create_directory(candidate, ec)) {
            m_path = candidate;
            break;
        }
    }
    if (m_path.empty()) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    if (m_chdir) {
        m_previous = fs::current_path();
        fs::current_path(m_path);
    }
}

// Passes an error_code to each call because an exception leaving a destructor ends the process.
// The working directory goes back first, so the process does not stand in the folder being
// removed.
TempDir::~TempDir() {
    std::error_code ec;
    if (m_chdir) {
        fs::current_path(m_previous, ec);
    }
    // Folders a test made read-only must be writable again before they can be removed.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Runs before increment descends into the entry, so a locked subfolder is opened up in
        // time to be walked.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Skips a character that is no hex digit without dropping a pending one, so "4 1" gives 0x41 too.
// A last digit without a partner adds nothing.
std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> out;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            continue;
        }
        value = value * 16 + digit;
        if (++nibbles == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

std::string toHex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) {
            out += ' ';
        }
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

void prepareTestEnvironment() {
    const std::string home = TAVRIN_TEST_HOME;
    std::error_code ec;
    fs::create_directories(fs::path(home) / "config", ec);
    fs::create_directories(fs::path(home) / "runtime", ec);
    // replace drops group and other access, leaving mode 0700, which the XDG rules ask of a
    // runtime folder.
    fs::permissions(fs::path(home) / "runtime", fs::perms::owner_all, fs::perm_options::replace, ec);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

fs::path isfSamplesDir() {
    if (const char* dir = std::getenv("TAVRIN_ISF_SAMPLES")) {
        return dir;
    }
    return fs::path(TAVRIN_SOURCE_DIR_FALLBACK) / ".." / "shared" / "isf-samples";
}

// Sorted because directory_iterator promises no order. A folder that cannot be opened yields an
// empty list, just as an empty one does.
std::vector<std::string> listFolder(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tavrin::test
