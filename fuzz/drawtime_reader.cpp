// The draw_time.txt reader on any text: a list or a reason, never a hang or a read past the input.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "viewer/drawtimereader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tavrin::viewer::DrawTimeList list = tavrin::viewer::parseDrawTimes(text);
    // Every entry comes from at least one byte of its own (a field and its end).
    if (list.drawTimes.size() > size) {
        std::abort();
    }
    if (!list.ok() && (list.message.empty() || !list.drawTimes.empty())) {
        std::abort();
    }
    return 0;
}
