// The input statement's text fields on any bytes: every read moves on, stays within the data and
// returns no more than it consumed.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "forms/inputformat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    while (!tavrin::forms::atEndOfData(text, pos)) {
        const std::size_t before = pos;
        const std::string field = tavrin::forms::readTextField(text, pos);
        if (pos <= before || pos > size || field.size() > pos - before) std::abort();
    }
    return 0;
}
