// The settings a written JPEG promises, read from the file itself: full-resolution colour (every
// component sampled 1 × 1), the quantisation tables of quality 90, and the accurate transform (its
// coefficients are the ones libjpeg-turbo's accurate DCT gives for the same pixels).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "imaging/imaging_support.h"
#include "imaging/jpeg_writer.h"

namespace tarnwick {
namespace {

using namespace test;

// The example tables of the JPEG standard (ITU T.81, Annex K), in natural (row by row) order.
constexpr unsigned kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55, //
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62, //
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92, //
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr unsigned kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, //
                                       24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99, //
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, //
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The IJG quality scaling: quality 90 takes 20 % of each entry, rounded, kept within 1..255.
std::vector<unsigned> AtQuality90(const unsigned (&base)[64]) {
    std::vector<unsigned> out;
    for (unsigned b : base) {
        unsigned q = (b * 20 + 50) / 100;
        out.push_back(q < 1 ? 1 : q > 255 ? 255 : q);
    }
    return out;
}

// A decompressor over bytes in memory that reports errors by a flag instead of exiting.
struct Reader {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    explicit Reader(const std::vector<std::uint8_t>& bytes) {
        cinfo.err = jpeg_std_error(&err);
        err.error_exit = [](j_common_ptr) {
            // The test's files are well formed: a file libjpeg refuses ends the run loudly.
            std::fputs("libjpeg refused the file\n", stderr);
            std::abort();
        };
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
    }
    ~Reader() { jpeg_destroy_decompress(&cinfo); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::vector<unsigned> Table(int component) const {
        const JQUANT_TBL* t = cinfo.quant_tbl_ptrs[cinfo.comp_info[component].quant_tbl_no];
        std::vector<unsigned> out;
        for (int i = 0; i < 64; ++i)
            out.push_back(t ? t->quantval[i] : 0);
        return out;
    }

    // Every quantised DCT coefficient of every component, block by block.
    std::vector<JCOEF> Coefficients() {
        jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
        std::vector<JCOEF> out;
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info& comp = cinfo.comp_info[c];
            for (JDIMENSION row = 0; row < comp.height_in_blocks; ++row) {
                JBLOCKARRAY blocks = cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo),
                                                                   arrays[c], row, 1, FALSE);
                for (JDIMENSION b = 0; b < comp.width_in_blocks; ++b)
                    out.insert(out.end(), blocks[0][b], blocks[0][b] + DCTSIZE2);
            }
        }
        return out;
    }
};

class JpegSettings : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dib_.Create(64, 40));
        // Noise: every coefficient matters, so the two transforms part ways at once.
        Paint(dib_, NoiseColour);
        const std::wstring path = dir_.File(L"settings.jpg");
        ASSERT_TRUE(WriteJpegFile(dib_, path, 90));
        bytes_ = ReadBytes(path);
        ASSERT_GT(bytes_.size(), 1000u);
    }
    ScratchDir dir_;
    DibSection dib_;
    std::vector<std::uint8_t> bytes_;
};

TEST_F(JpegSettings, EveryComponentIsSampledAtFullResolution) {
    Reader file(bytes_);
    ASSERT_EQ(file.cinfo.num_components, 3);
    EXPECT_EQ(file.cinfo.jpeg_color_space, JCS_YCbCr);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(file.cinfo.comp_info[c].h_samp_factor, 1) << "component " << c;
        EXPECT_EQ(file.cinfo.comp_info[c].v_samp_factor, 1) << "component " << c;
    }
}

TEST_F(JpegSettings, TheQuantisationTablesAreThoseOfQuality90) {
    Reader file(bytes_);
    ASSERT_EQ(file.cinfo.num_components, 3);
    EXPECT_EQ(file.Table(0), AtQuality90(kLuminance));
    EXPECT_EQ(file.Table(1), AtQuality90(kChrominance));
    EXPECT_EQ(file.Table(2), AtQuality90(kChrominance));
}

TEST_F(JpegSettings, TheCoefficientsAreThoseOfTheAccurateTransform) {
    Reader file(bytes_);
    const std::vector<JCOEF> written = file.Coefficients();
    const std::vector<std::uint8_t> accurateBytes = EncodeReference(dib_, 90, ReferenceDct::Accurate);
    const std::vector<std::uint8_t> fastBytes = EncodeReference(dib_, 90, ReferenceDct::Fast);
    Reader accurate(accurateBytes);
    Reader fast(fastBytes);
    const std::vector<JCOEF> accurateCoefficients = accurate.Coefficients();
    const std::vector<JCOEF> fastCoefficients = fast.Coefficients();
    ASSERT_NE(accurateCoefficients, fastCoefficients) << "the picture cannot tell the two transforms apart";
    ASSERT_EQ(written.size(), accurateCoefficients.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < written.size(); ++i)
        differing += written[i] != accurateCoefficients[i];
    EXPECT_EQ(differing, 0u) << "of " << written.size() << " coefficients";
}

} // namespace
} // namespace tarnwick
