// The depth bytes each band of rows sets back to the far value: together
// the whole buffer, each byte once, and every entry a band's fillers write
// among its own.
#include "raster/depth_bands.h"

#include <gtest/gtest.h>

#include <vector>

namespace ironbars::raster {
namespace {

bool Owns(const DepthBytes& bytes, size_t at) {
  for (size_t i = 0; i < bytes.count; ++i) {
    if (bytes.ranges[i].first <= at && at < bytes.ranges[i].end) return true;
  }
  return false;
}

TEST(DepthBytesOf, TheBandsOfAPictureOwnEveryByteOnceAndTheEntriesTheyDraw) {
  // Bands that split the halves at row 100 and bands that straddle it.
  for (const size_t count : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{20}, size_t{24}}) {
    std::vector<int> owners(kDepthBufferBytes, 0);
    for (size_t index = 0; index < count; ++index) {
      const RowBand band = BandOfRows(index, count);
      const DepthBytes bytes = DepthBytesOf(band);
      for (size_t i = 0; i < bytes.count; ++i) {
        for (size_t at = bytes.ranges[i].first; at < bytes.ranges[i].end; ++at) ++owners[at];
      }
      for (int32_t row = band.first; row < band.end; ++row) {
        for (int32_t column = 0; column < kScreenColumns; ++column) {
          ASSERT_TRUE(Owns(bytes, DepthOffset(row, column))) << count << " bands, row " << row << " column " << column;
        }
      }
      // A flat span's extra pixel past row 99 (drawn by the band of row 100)
      // and past row 199 (by the last band) keeps its depth one entry on
      // in its row's half.
      if (band.first <= 100 && 100 < band.end) {
        EXPECT_TRUE(Owns(bytes, DepthOffset(99, kScreenColumns - 1) + 2)) << count << " bands";
      }
      if (index + 1 == count) {
        EXPECT_TRUE(Owns(bytes, DepthOffset(199, kScreenColumns - 1) + 2)) << count << " bands";
      }
    }
    for (size_t at = 0; at < owners.size(); ++at) ASSERT_EQ(owners[at], 1) << count << " bands, byte " << at;
  }
}

TEST(PixelBytesOf, TheBandsOfAPictureOwnEveryByteOfTheBlockOnceInOrder) {
  for (const size_t count : {size_t{1}, size_t{2}, size_t{7}, size_t{16}, size_t{24}}) {
    size_t next = 0;
    for (size_t index = 0; index < count; ++index) {
      const RowBand band = BandOfRows(index, count);
      const ByteRange bytes = PixelBytesOf(band);
      EXPECT_EQ(bytes.first, next) << count << " bands, band " << index;
      EXPECT_EQ(bytes.first, static_cast<size_t>(band.first) * 320) << count << " bands, band " << index;
      next = bytes.end;
    }
    // The last band's run on past the picture holds row 199's extra pixel.
    EXPECT_EQ(next, platform::kBlockBytes) << count << " bands";
  }
}

TEST(ResetDepthOfBand, SetsOnlyTheBandsBytes) {
  std::vector<uint8_t> depth(kDepthBufferBytes, 0);
  const RowBand band{100, 110};  // the second half's entries wrap round inside it
  ResetDepthOfBand(std::span<uint8_t, kDepthBufferBytes>(depth), band);
  const DepthBytes bytes = DepthBytesOf(band);
  for (size_t at = 0; at < depth.size(); ++at) ASSERT_EQ(depth[at], Owns(bytes, at) ? 0xFF : 0) << "byte " << at;
  EXPECT_EQ(depth[DepthOffset(102, 319)], 0xFF);
}

}  // namespace
}  // namespace ironbars::raster
