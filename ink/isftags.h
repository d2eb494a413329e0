/*
 * Supplies the codec with its stream tag numbers and a compile-time table that turns a tag from 50
 * to 87 into a property GUID and the size of its raw item. The table entries are built from GUID
 * text by guidFromText, which relies on hexDigit, so a lookup at run time is a plain index.
 * Callers test a tag with isKnownTag first and only then pass it to knownGuid. The enum and the
 * table depend on each other: entry i belongs to tag 50 + i, so neither can be reordered alone.
 */
#pragma once

// Tags and known property GUIDs of the Ink Serialized Format (ISF 4 and 5.3). Internal to the codec.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ink/ink.h"

namespace tavrin::ink::isf::detail {

// The values are the numbers stored in the stream, so they can't be renumbered. The enum is
// unscoped, which lets the functions below compare a 64-bit tag with it directly, without first
// cutting the tag to 32 bits.
enum Tag : std::uint32_t {
    kInkSpaceRect = 0,
    kGuidTable = 1,
    kDrawAttrsTable = 2,
    kDrawAttrsBlock = 3,
    kStrokeDescTable = 4,
    kStrokeDescBlock = 5,
    kButtons = 6,
    kNoX = 7,
    kNoY = 8,
    kDidx = 9,
    kStroke = 10,
    kStrokePropertyList = 11,
    kPointProperty = 12,
    kSidx = 13,
    kCompressionHeader = 14,
    kTransformTable = 15,
    kTransform = 16,
    kTransformIsotropicScale = 17,
    kTransformAnisotropicScale = 18,
    kTransformRotate = 19,
    kTransformTranslate = 20,
    kTransformScaleAndTranslate = 21,
    kTransformQuad = 22,
    kTidx = 23,
    kMetricTable = 24,
    kMetricBlock = 25,
    kMidx = 26,
    kMantissa = 27,
    kPersistenceFormat = 28,
    kHimetricSize = 29,
    kStrokeIds = 30,
    kExtendedTransformTable = 31,
    // Shares 50 with kX, since it marks the start of the range; it is also the base subtracted to
    // index kKnownGuids.
    kFirstKnownGuid = 50,
    kX = 50,
    kY = 51,
    kNormalPressure = 56,
    kPenStyle = 67,
    kColorRef = 68,
    kPenWidth = 69,
    kPenHeight = 70,
    kPenTip = 71,
    kDrawingFlags = 72,
    kTransparency = 80,
    kCurveFittingError = 81,
    kRasterOperation = 87,
    // 87 - 50 + 1 = 38 is the length of kKnownGuids. Raising this without adding entries would let
    // isKnownTag accept an index past the table's end.
    kLastKnownGuid = 87,
    kFirstCustomGuid = 100,
};

// Expects a valid hex digit and checks nothing. Setting bit 0x20 folds upper case to lower: 'A'
// (0x41) becomes 'a' and yields 10.
constexpr std::uint8_t hexDigit(char c) {
    return static_cast<std::uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// "598A6A8F-52C0-4BA0-93AF-AF357411A561" in the in-memory layout of ISF 2.3.
constexpr Guid guidFromText(std::string_view text) {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '-') {
            continue;
        }
        // The text must hold exactly 32 digits, with hyphens only between pairs; fewer would leave
        // trailing zero bytes.
        bytes[n++] = static_cast<std::uint8_t>(hexDigit(text[i]) << 4 | hexDigit(text[i + 1]));
        ++i;
    }
    Guid g{};
    // The first three groups are stored low byte first, the last eight bytes as written:
    // 598A6A8F-52C0-4BA0 becomes 8F 6A 8A 59 C0 52 A0 4B.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) {
        g[static_cast<std::size_t>(i)] = bytes[static_cast<std::size_t>(order[i])];
    }
    return g;
}

struct KnownGuid {
    Guid guid;
    std::uint8_t fixedSize;  // bytes of a raw property item; 0: sized like a custom property
};

// ISF 5.3, indexed by tag - 50.
inline constexpr std::array<KnownGuid, 38> kKnownGuids{{
    {guidFromText("598A6A8F-52C0-4BA0-93AF-AF357411A561"), 4},
    {guidFromText("B53F9F75-04E0-4498-A7EE-C30DBB5A9011"), 4},
    {guidFromText("735ADB30-0EBB-4788-A0E4-0F316490055D"), 4},
    {guidFromText("6E0E07BF-AFE7-4CF7-87D1-AF6446208418"), 4},
    {guidFromText("436510C5-FED3-45D1-8B76-71D3EA7A829D"), 8},
    {guidFromText("78A81B56-0935-4493-BAAE-00541A8A16C4"), 4},
    {guidFromText("7307502D-F9F4-4E18-B3F2-2CE1B1A3610C"), 2},
    {guidFromText("6DA4488B-5244-41EC-905B-32D89AB80809"), 2},
    {guidFromText("8B7FEFC4-96AA-4BFE-AC26-8A5F0BE07BF5"), 2},
    {guidFromText("A8D07B3A-8BF0-40B0-95A9-B80A6BB787BF"), 4},
    {guidFromText("0E932389-1D77-43AF-AC00-5B950D6D4B2D"), 4},
    {guidFromText("029123B4-8828-410B-B250-A0536595E5DC"), 4},
    {guidFromText("82DEC5C7-F6BA-4906-894F-66D68DFC456C"), 4},
    {guidFromText("0D324960-13B2-41E4-ACE6-7AE9D43D2D3B"), 4},
    {guidFromText("7F7E57B7-BE37-4BE1-A356-7A84160E1893"), 2},
    {guidFromText("5D5D5E56-6BA9-4C5B-9FB0-851C91714E56"), 2},
    {guidFromText("6A849980-7C3A-45B7-AA82-90A262950E89"), 2},
    {guidFromText("33C1DF83-ECDB-44F0-B923-DBD1A5B2136E"), 2},
    {guidFromText("5329CDA5-FA5B-4ED2-BB32-834601724428"), 4},
    {guidFromText("002DF9AF-DD8C-4949-BA46-D65E107D1A8A"), 4},
    {guidFromText("9D32B7CA-1213-4F54-B7E4-C9050EE17A38"), 4},
    {guidFromText("E71CAAB9-8059-4C0D-A2DB-7C7954478D82"), 1},
    {guidFromText("5C0B730A-F394-4961-A933-37C434F4B7EB"), 4},
    {guidFromText("2812210F-871E-4D91-8607-49327DDF0A9F"), 4},
    {guidFromText("8359A0FA-2F44-4DE6-9281-CE5A899CF58F"), 0},
    {guidFromText("4C4642DD-479E-4C66-B440-1FCD83958F00"), 0},
    {guidFromText("CE2D9A8A-E58E-40BA-93FA-189BB39000AE"), 20},
    {guidFromText("C3C7480F-5839-46EF-A566-D8481C7AFEC1"), 12},
    {guidFromText("EA2278AF-C59D-4EF4-985B-D4BE12DF2234"), 16},
    {guidFromText("B8630DC9-CC5C-4C33-8DAD-B47F622B8C79"), 2},
    {guidFromText("15E2F8E6-6381-4E8B-A965-011F7D7FCA38"), 1},
    {guidFromText("7066FBE4-473E-4675-9C25-0026829B401F"), 4},
    {guidFromText("BBC85B9A-ADE6-4093-B3BB-641FA1D37A1A"), 0},
    {guidFromText("039143D3-78CB-449C-A8E7-67D18864C332"), 4},
    {guidFromText("67743782-0EE5-419A-A12B-273A9EC08F3D"), 4},
    {guidFromText("F0720328-663B-418F-85A6-9531AE3ECDFA"), 4},
    {guidFromText("A1718CDD-0DAC-4095-A181-7B59CB106BFB"), 4},
    {guidFromText("810A74D2-6EE2-4E39-825E-6DEF826AFFC5"), 4},
}};

constexpr bool isKnownTag(std::uint64_t tag) { return tag >= kFirstKnownGuid && tag <= kLastKnownGuid; }

// Does no range check, so isKnownTag must hold; a tag below 50 would wrap to a huge index. Tag 71
// reads entry 21, whose raw item is 1 byte.
constexpr const KnownGuid& knownGuid(std::uint64_t tag) { return kKnownGuids[tag - kFirstKnownGuid]; }

}  // namespace tavrin::ink::isf::detail
