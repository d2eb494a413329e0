/*
 * Checks that loadPicture gives one image pixel per device-independent pixel and reports a missing
 * file and an unreadable picture as different errors. The first test builds its BMP byte by byte
 * with bmp24, put16 and put32 and loads it from a temporary folder. The last one loads the demo
 * pictures and checks their headers and sizes.
 */
#include "forms/picture.h"

#include <QPixmap>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/testsupport.h"

namespace tavrin::forms {
namespace {

// Low byte first, as BMP headers store their numbers. Bits above the low 16 are dropped, which
// lets put32 write its two halves through this function.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 24-bit bottom-up BMP of width x height whose pixel (x, y) is (x * 40, y * 40, 77), with the
// given resolution fields in pixels per metre.
std::vector<std::uint8_t> bmp24(int width, int height, std::uint32_t dpmX, std::uint32_t dpmY) {
    // BMP rows are filled up to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 +
    // 3) / 4 * 4 makes 16.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const auto imageSize = static_cast<std::uint32_t>(rowBytes * height);
    std::vector<std::uint8_t> b{'B', 'M'};
    // The pixels start after a file header of 14 bytes and an info header of 40, hence 54 here and
    // in the offset field below.
    put32(b, 54 + imageSize);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, imageSize);
    put32(b, dpmX);
    put32(b, dpmY);
    put32(b, 0);
    put32(b, 0);
    // A positive height in the header means that the bottom row comes first, and each pixel is
    // stored as blue, green, red.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            b.push_back(77);
            b.push_back(static_cast<std::uint8_t>(y * 40));
            b.push_back(static_cast<std::uint8_t>(x * 40));
        }
        for (int pad = width * 3; pad < rowBytes; ++pad) b.push_back(0);
    }
    return b;
}

TEST(LoadPicture, OnePixelPerDipWhateverTheResolutionFields) {
    test::TempDir dir{true};
    std::filesystem::create_directory(dir / "images");
    // 11811 pixels per metre are about 300 dpi and 2000 about 51, so a loader that followed either
    // field would give a ratio or size other than the ones expected below.
    test::writeBytes(dir / "images" / "form3.bmp", bmp24(5, 3, 11811, 2000));
    QImage image;
    ASSERT_TRUE(loadPicture(".\\images\\form3.bmp", image));
    EXPECT_EQ(image.size(), QSize(5, 3));
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(5, 3));
    EXPECT_EQ(QPixmap::fromImage(image).deviceIndependentSize(), QSizeF(5, 3));
    // Two opposite corners show up flipped rows or swapped colours: pixel (4, 2) has red 4 * 40 =
    // 160 and green 2 * 40 = 80.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 77));
    EXPECT_EQ(image.pixelColor(4, 2), QColor(160, 80, 77));
}

TEST(LoadPicture, ATextFileIsNoPicture) {
    test::TempDir dir;
    test::writeText(dir / "stim0.bmp", "this is not a picture\r\n");
    QImage image;
    const Status st = loadPicture((dir / "stim0.bmp").string(), image);
    EXPECT_EQ(st.error(), RunError::InvalidPicture);
    EXPECT_NE(st.message().find("stim0.bmp"), std::string::npos) << st.message();
    EXPECT_TRUE(image.isNull());
}

TEST(LoadPicture, AMissingFileIsFileNotFound) {
    test::TempDir dir;
    QImage image;
    const Status st = loadPicture((dir / "stim9.bmp").string(), image);
    EXPECT_EQ(st.error(), RunError::FileNotFound);
    EXPECT_NE(st.message().find("stim9.bmp"), std::string::npos) << st.message();
}

TEST(LoadPicture, AFolderIsNoPicture) {
    test::TempDir dir;
    QImage image;
    // The folder exists, so the error is that of a bad picture and not of a missing file.
    EXPECT_EQ(loadPicture(dir.path().string(), image).error(), RunError::InvalidPicture);
}

TEST(DemoPictures, AreTwentyFourBitBmpsOfTheirSize) {
    const std::filesystem::path folder = TAVRIN_DEMO_IMAGES_DIR;
    for (const char* kind : {"stim", "form"}) {
        for (int i = 0; i < 4; ++i) {
            const auto file = folder / (std::string(kind) + std::to_string(i) + ".bmp");
            const std::vector<std::uint8_t> bytes = test::readBytes(file);
            // The bytes indexed below need a complete header, as operator[] does no range check.
            ASSERT_GE(bytes.size(), 54u) << file;
            EXPECT_EQ(bytes[0], 'B');
            EXPECT_EQ(bytes[1], 'M');
            // Bytes 28 and 29 hold the bits per pixel, low byte first.
            EXPECT_EQ(bytes[28] | bytes[29] << 8, 24) << file;
            QImage image;
            ASSERT_TRUE(loadPicture(file.string(), image)) << file;
            EXPECT_EQ(image.size(), std::string(kind) == "stim" ? QSize(700, 500) : QSize(900, 650));
        }
    }
}

}  // namespace
}  // namespace tavrin::forms
