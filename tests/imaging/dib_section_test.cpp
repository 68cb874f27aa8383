// The section's contract as the encoder relies on it, on whichever platform it is built for.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "imaging/dib_section.h"
#include "imaging/imaging_support.h"

namespace tarnwick {
namespace {

TEST(DibSection, NewObjectHoldsNothing) {
    DibSection dib;
    EXPECT_EQ(dib.Width(), 0);
    EXPECT_EQ(dib.Height(), 0);
    EXPECT_EQ(dib.BytesPerScanLine(), 0);
    EXPECT_EQ(dib.Bits(), nullptr);
    EXPECT_EQ(dib.Header().biSize, 0u);
    EXPECT_EQ(dib.Header().biSizeImage, 0u);
}

TEST(DibSection, RowsArePaddedToFourBytes) {
    struct Case {
        std::int32_t width;
        std::int32_t bytes;
    };
    const Case cases[] = {{0, 0}, {1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {10, 32}, {1921, 5764}};
    for (const Case& c : cases) {
        EXPECT_EQ(DibSection::BytesPerScanLineFor(c.width), c.bytes) << "width " << c.width;
        if (c.width > 0) {
            DibSection dib;
            ASSERT_TRUE(dib.Create(c.width, 1));
            EXPECT_EQ(dib.BytesPerScanLine(), c.bytes) << "width " << c.width;
        }
    }
}

TEST(DibSection, CreateDescribesA24BitBottomUpSection) {
    struct Case {
        std::int32_t width, height;
        std::uint32_t sizeImage;
    };
    const Case cases[] = {{1, 1, 4}, {10, 5, 160}, {3, 7, 84}, {5, 2, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        DibSection dib;
        ASSERT_TRUE(dib.Create(c.width, c.height));
        const DibHeader& h = dib.Header();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biCompression, 0u);
        EXPECT_EQ(h.biSizeImage, c.sizeImage);
        ASSERT_NE(dib.Bits(), nullptr);
        // Fresh memory reads as black, and every byte of it, pads included, is addressable.
        const std::uint8_t* bits = dib.Bits();
        for (std::uint32_t i = 0; i < h.biSizeImage; ++i)
            ASSERT_EQ(bits[i], 0) << "byte " << i;
    }
}

TEST(DibSection, RefusedSizeLeavesNothingHeldButIsStillReported) {
    struct Case {
        std::int32_t width, height;
    };
    // Zero and negative sides, and sizes whose memory would not fit the header's 32-bit size field.
    const Case cases[] = {{0, 0}, {0, 5}, {5, 0}, {-3, 4}, {4, -3}, {100000, 100000}, {0x7FFFFFFF, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        DibSection dib;
        ASSERT_TRUE(dib.Create(2, 2)); // a refusal must also release what was held before
        EXPECT_FALSE(dib.Create(c.width, c.height));
        EXPECT_EQ(dib.Bits(), nullptr);
        EXPECT_EQ(dib.Width(), c.width);
        EXPECT_EQ(dib.Height(), c.height);
        EXPECT_EQ(dib.Header().biSize, 40u);
    }
}

TEST(DibSection, ClearUpReleasesMemoryAndKeepsTheHeader) {
    DibSection dib;
    ASSERT_TRUE(dib.Create(10, 5));
    dib.Clear();
    EXPECT_EQ(dib.Bits(), nullptr);
    EXPECT_EQ(dib.Width(), 10);
    EXPECT_EQ(dib.Height(), 5);
    EXPECT_EQ(dib.BytesPerScanLine(), 32);
    EXPECT_EQ(dib.Header().biSizeImage, 160u);
    dib.Clear(); // a second time on an empty object is harmless
    EXPECT_EQ(dib.Bits(), nullptr);
    EXPECT_EQ(dib.Width(), 10);
}

TEST(DibSection, SecondCreateReplacesTheFirst) {
    DibSection dib;
    ASSERT_TRUE(dib.Create(4, 4));
    ASSERT_TRUE(dib.Create(7, 3));
    EXPECT_EQ(dib.Width(), 7);
    EXPECT_EQ(dib.Height(), 3);
    EXPECT_EQ(dib.Header().biSizeImage, 72u);
    ASSERT_NE(dib.Bits(), nullptr);
    // The new memory is the new size: its last byte is writable and reads back.
    dib.Bits()[71] = 0xAB;
    EXPECT_EQ(dib.Bits()[71], 0xAB);
}

TEST(DibSection, MovingHandsOverThePixelsAndEmptiesTheSource) {
    DibSection a;
    ASSERT_TRUE(a.Create(3, 2));
    test::Paint(a, test::PatchColour);
    std::uint8_t* const bits = a.Bits();

    DibSection b(std::move(a));
    EXPECT_EQ(b.Bits(), bits);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(a.Bits(), nullptr);
    EXPECT_EQ(a.Width(), 0);

    DibSection c;
    ASSERT_TRUE(c.Create(9, 9));
    c = std::move(b);
    EXPECT_EQ(c.Bits(), bits);
    EXPECT_EQ(c.Width(), 3);
    EXPECT_EQ(test::PixelAt(c, 1, 1), test::PatchColour(1, 1));
    EXPECT_EQ(b.Bits(), nullptr);
}

} // namespace
} // namespace tarnwick
