// Point erase. The eraser is a round tip of the given width moved along a segment; it touches a
// stroke where its circle meets the stroke's drawn width: a packet goes when its distance to the
// eraser's path is less than the eraser's radius plus the stroke's pen radius (half the width for
// a ball tip, half the larger side for a rectangle tip, nominal width without pressure). A segment
// between two packets that remain is cut when it passes that close to the path, so a fast stroke
// with packets on both sides of the eraser still parts. What remains keeps its packets as they
// were: no packet is invented at the cut.

#include "ink/erase.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tavrin::ink {

namespace {

struct Point {
    double x;
    double y;
};

double distSqToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len = dx * dx + dy * dy;
    double t = 0;
    if (len > 0) {
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0);
    }
    const double ex = a.x + t * dx - p.x;
    const double ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool segmentsCross(Point a, Point b, Point c, Point d) {
    const double d1 = cross(c, d, a);
    const double d2 = cross(c, d, b);
    const double d3 = cross(a, b, c);
    const double d4 = cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

double distSqSegments(Point a, Point b, Point c, Point d) {
    if (segmentsCross(a, b, c, d)) {
        return 0;
    }
    return std::min({distSqToSegment(a, c, d), distSqToSegment(b, c, d), distSqToSegment(c, a, b),
                     distSqToSegment(d, a, b)});
}

double penRadius(const DrawingAttributes& a) {
    double r = a.penTip == PenTip::Rectangle ? std::max(a.width, a.height) / 2 : a.width / 2;
    return std::isfinite(r) ? std::max(r, 0.0) : 0.0;
}

template <typename T>
std::vector<T> sliceOf(const std::vector<T>& v, std::size_t from, std::size_t to) {
    if (from >= v.size()) {
        return {};
    }
    return std::vector<T>(v.begin() + static_cast<std::ptrdiff_t>(from),
                          v.begin() + static_cast<std::ptrdiff_t>(std::min(to, v.size())));
}

Stroke piece(const Stroke& s, std::size_t from, std::size_t to) {
    Stroke p;
    p.x = sliceOf(s.x, from, to);
    p.y = sliceOf(s.y, from, to);
    p.pressure = sliceOf(s.pressure, from, to);
    for (const PacketChannel& c : s.otherChannels) {
        p.otherChannels.push_back({c.guid, c.tag, sliceOf(c.values, from, to)});
    }
    p.buttonBits = sliceOf(s.buttonBits, from, to);
    p.buttons = s.buttons;
    p.attributes = s.attributes;
    p.transform = s.transform;
    p.properties = s.properties;
    return p;
}

class Eraser {
public:
    Eraser(Point a, Point b, double radius) : m_a(a), m_b(b), m_radius(radius) {}

    // The pieces [from, to) of the stroke's packets that remain; nullopt when nothing is touched.
    bool split(const Stroke& s, std::vector<std::pair<std::size_t, std::size_t>>& pieces) const {
        pieces.clear();
        const std::size_t n = std::min(s.x.size(), s.y.size());
        if (n == 0) {
            return false;
        }
        const double reach = m_radius + penRadius(s.attributes);
        const double reachSq = reach * reach;
        const bool transformed = s.transform && !s.transform->isIdentity();
        auto at = [&](std::size_t i) {
            const double x = s.x[i];
            const double y = s.y[i];
            if (!transformed) {
                return Point{x, y};
            }
            const Transform& t = *s.transform;
            return Point{t.m11 * x + t.m21 * y + t.dx, t.m12 * x + t.m22 * y + t.dy};
        };
        double minX = HUGE_VAL;
        double minY = HUGE_VAL;
        double maxX = -HUGE_VAL;
        double maxY = -HUGE_VAL;
        if (transformed) {
            for (std::size_t i = 0; i < n; ++i) {
                const Point p = at(i);
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        } else {
            // The common case, kept to a loop over integers the compiler can vectorise.
            std::int32_t loX = s.x[0];
            std::int32_t hiX = s.x[0];
            std::int32_t loY = s.y[0];
            std::int32_t hiY = s.y[0];
            for (std::size_t i = 1; i < n; ++i) {
                loX = std::min(loX, s.x[i]);
                hiX = std::max(hiX, s.x[i]);
                loY = std::min(loY, s.y[i]);
                hiY = std::max(hiY, s.y[i]);
            }
            minX = loX;
            maxX = hiX;
            minY = loY;
            maxY = hiY;
        }
        if (maxX < std::min(m_a.x, m_b.x) - reach || minX > std::max(m_a.x, m_b.x) + reach ||
            maxY < std::min(m_a.y, m_b.y) - reach || minY > std::max(m_a.y, m_b.y) + reach) {
            return false;
        }
        bool touched = false;
        std::size_t start = 0;
        bool open = false;
        Point previous{};
        for (std::size_t i = 0; i < n; ++i) {
            const Point p = at(i);
            const bool gone = distSqToSegment(p, m_a, m_b) < reachSq;
            if (gone) {
                touched = true;
                if (open) {
                    pieces.emplace_back(start, i);
                    open = false;
                }
            } else if (!open) {
                start = i;
                open = true;
            } else if (distSqSegments(previous, p, m_a, m_b) < reachSq) {
                touched = true;
                pieces.emplace_back(start, i);
                start = i;
            }
            previous = p;
        }
        if (open) {
            pieces.emplace_back(start, n);
        }
        return touched;
    }

private:
    Point m_a;
    Point m_b;
    double m_radius;
};

}  // namespace

bool pointErase(Ink& ink, double x0, double y0, double x1, double y1, double eraserWidth) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
        !std::isfinite(eraserWidth)) {
        return false;
    }
    const Eraser eraser({x0, y0}, {x1, y1}, std::max(eraserWidth, 0.0) / 2);
    std::vector<Stroke>& strokes = ink.strokes();
    struct Touched {
        std::size_t index;
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
    };
    std::vector<Touched> touched;
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    std::size_t added = 0;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (eraser.split(strokes[i], pieces)) {
            added += pieces.size();
            touched.push_back({i, pieces});
        }
    }
    if (touched.empty()) {
        return false;
    }
    // New pieces are numbered in stroke order; each follows the stroke it came from.
    std::uint32_t highest = ink.highestId();
    std::vector<Stroke> made;
    made.reserve(added);
    for (const Touched& t : touched) {
        for (std::size_t k = 0; k < t.pieces.size(); ++k) {
            Stroke p = piece(strokes[t.index], t.pieces[k].first, t.pieces[k].second);
            p.id = k == 0 ? strokes[t.index].id : ++highest;
            made.push_back(std::move(p));
        }
    }
    std::vector<Stroke> result;
    result.reserve(strokes.size() - touched.size() + made.size());
    std::size_t next = 0;
    std::size_t m = 0;
    for (const Touched& t : touched) {
        std::move(strokes.begin() + static_cast<std::ptrdiff_t>(next),
                  strokes.begin() + static_cast<std::ptrdiff_t>(t.index), std::back_inserter(result));
        for (std::size_t k = 0; k < t.pieces.size(); ++k) {
            result.push_back(std::move(made[m++]));
        }
        next = t.index + 1;
    }
    std::move(strokes.begin() + static_cast<std::ptrdiff_t>(next), strokes.end(), std::back_inserter(result));
    strokes = std::move(result);
    return true;
}

}  // namespace tavrin::ink
