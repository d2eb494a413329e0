/*
 * Works on one stroke list in drawing-independent linear passes: ids live only in the strokes,
 * with 0 standing for not yet numbered, so the highest is found afresh whenever it is needed.
 */
#include "ink/ink.h"

#include <algorithm>
#include <unordered_set>

namespace tavrin::ink {

std::size_t Ink::pointCount() const {
    std::size_t total = 0;
    for (const Stroke& stroke : m_strokes) {
        total += stroke.size();
    }
    return total;
}

std::uint32_t Ink::addStroke(Stroke stroke) {
    if (stroke.id == 0) {
        // With ids 2 and 7 present the new stroke gets 8; an empty list gives 1.
        stroke.id = highestId() + 1;
    }
    const std::uint32_t id = stroke.id;
    m_strokes.push_back(std::move(stroke));
    return id;
}

void Ink::deleteStrokes(const std::vector<std::uint32_t>& ids) {
    if (ids.empty()) {
        return;
    }
    // Repeated or unknown ids do no harm, and the strokes that stay keep their order.
    const std::unordered_set<std::uint32_t> doomed(ids.begin(), ids.end());
    std::erase_if(m_strokes, [&](const Stroke& stroke) { return doomed.contains(stroke.id); });
}

std::vector<std::uint32_t> Ink::strokeIds() const {
    std::vector<std::uint32_t> ids;
    ids.reserve(m_strokes.size());
    for (const Stroke& stroke : m_strokes) {
        ids.push_back(stroke.id);
    }
    return ids;
}

std::uint32_t Ink::highestId() const {
    std::uint32_t highest = 0;
    for (const Stroke& stroke : m_strokes) {
        highest = std::max(highest, stroke.id);
    }
    return highest;
}

}  // namespace tavrin::ink
