#pragma once

// The input statement's reading of text fields, as a pure function over bytes in memory, so that
// file readers built on it can be fuzzed.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin::forms {

// Reads the next text field of data from pos: skips the spaces at the field's start, takes the
// characters up to the next comma or line end (CR LF, CR or LF), drops the spaces at the field's end
// and consumes the comma or the line end. pos moves past what was consumed; at the end of the data
// it stays there. A field that starts with a double quote runs to the closing quote.
std::string readTextField(std::string_view data, std::size_t& pos);

// True when only line ends (and nothing else) are left from pos, as the platform's EOF sees it
// once the last line has been read.
bool atEndOfData(std::string_view data, std::size_t pos);

}  // namespace tavrin::forms
