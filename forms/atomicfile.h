#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "status.h"

namespace tavrin::forms {

// Replaces the file at path whole, or leaves it as it was: writes a hidden temporary file
// ("." + name + ".tmp") in the same folder, flushes and fsyncs it, renames it over path and fsyncs
// the folder. A stale temporary file of an earlier crash is replaced. The error names the file.
Status writeFileAtomically(const std::string& nativePath, std::span<const std::uint8_t> bytes);

// The hidden temporary name that writeFileAtomically uses for a path; readers skip such names.
std::string temporaryNameFor(const std::string& nativePath);

}  // namespace tavrin::forms
