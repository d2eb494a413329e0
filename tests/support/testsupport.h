#pragma once

// Helpers shared by the tests: a temporary working folder, byte files, hex dumps.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::test {

// A fresh folder under the system's temporary folder, removed at destruction. With chdir the
// process's working directory moves into it for the object's lifetime.
class TempDir {
public:
    explicit TempDir(bool chdirInto = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
    bool m_chdir;
};

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);
std::string readText(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
void writeText(const std::filesystem::path& file, std::string_view text);

// "20 31 20 0D 0A" -> bytes; blanks between pairs are optional.
std::vector<std::uint8_t> hex(std::string_view text);
// bytes -> "20 31 20 0D 0A"
std::string toHex(const std::vector<std::uint8_t>& bytes);

// Points HOME, the settings and runtime folders into the build tree and selects the offscreen Qt
// platform unless one is chosen; every test main calls it first.
void prepareTestEnvironment();

// The folder of the three real ISF streams written by other ink software (shared/isf-samples).
std::filesystem::path isfSamplesDir();

// Names (sorted) of the entries of a folder, for checking that nothing else was created.
std::vector<std::string> listFolder(const std::filesystem::path& folder);

}  // namespace tavrin::test
