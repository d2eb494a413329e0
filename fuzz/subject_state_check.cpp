// The setup dialog's check of a stored data.txt on any bytes. The first two bytes choose the counts
// (highest indices -1 to 101), the rest is the file. A file that passes must hold exactly the
// numbers the counts need.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "experiment/form3.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto stimCount = static_cast<std::int16_t>(data[0] % 103 - 1);
    const auto formNo = static_cast<std::int16_t>(data[1] % 103 - 1);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto problem = tavrin::experiment::subjectStateMismatch(text, stimCount, formNo);
    if (problem && problem->empty()) std::abort();
    if (!problem) {
        std::size_t numbers = 0;
        bool inNumber = false;
        for (const char c : text) {
            const bool separator = c == ' ' || c == ',' || c == '\r' || c == '\n';
            numbers += !separator && !inNumber;
            inNumber = !separator;
        }
        const std::size_t needed = static_cast<std::size_t>(stimCount + formNo + 4);
        if (numbers != needed) std::abort();
    }
    return 0;
}
