// frame_compare MODE PNG RGB WIDTH HEIGHT TOLERANCE: compares a decoded
// video frame (RGB, raw 8-bit R'G'B' of WIDTH x HEIGHT, as `ffmpeg -f
// rawvideo -pix_fmt rgb24` writes it) with the indexed PNG frame it shows,
// scaled to the frame (nearest-neighbour, exact at whole multiples).
//
//   flat   every flat area (7x7 source pixels of one index): the median
//          of its decoded pixels within TOLERANCE levels of its colour,
//          so that codec noise does not count
//   every  every pixel within TOLERANCE levels
//
// Prints what it found; exit status 0 when the frame passes, 1 when not,
// 2 on bad input.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/png.h"
#include "host/video_scaler.h"

namespace {

using ironbars::host::IndexedImage;

constexpr int kArea = 7;  // source pixels a side of a flat area

int Flat(const IndexedImage& png, const std::vector<uint8_t>& rgb, int width, int height, int tolerance) {
  const auto w = static_cast<int>(png.width), h = static_cast<int>(png.height);
  int areas = 0, worst = 0;
  for (int ay = 0; ay + kArea <= h; ay += kArea) {
    for (int ax = 0; ax + kArea <= w; ax += kArea) {
      const uint8_t index = png.pixels[static_cast<size_t>(ay * w + ax)];
      bool flat = true;
      for (int y = ay; y < ay + kArea && flat; ++y) {
        for (int x = ax; x < ax + kArea && flat; ++x) flat = png.pixels[static_cast<size_t>(y * w + x)] == index;
      }
      if (!flat) continue;
      ++areas;
      for (int c = 0; c < 3; ++c) {
        std::vector<uint8_t> values;
        for (int y = ay * height / h; y < (ay + kArea) * height / h; ++y) {
          for (int x = ax * width / w; x < (ax + kArea) * width / w; ++x) {
            values.push_back(rgb[static_cast<size_t>(3 * (y * width + x) + c)]);
          }
        }
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        const int error = std::abs(values[values.size() / 2] - png.palette[static_cast<size_t>(3 * index + c)]);
        worst = std::max(worst, error);
      }
    }
  }
  std::cout << areas << " flat areas, the worst " << worst << " levels off\n";
  return areas > 0 && worst <= tolerance ? 0 : 1;
}

int Every(const IndexedImage& png, const std::vector<uint8_t>& rgb, int width, int height, int tolerance) {
  const auto columns = ironbars::host::NearestAxis(static_cast<int>(png.width), width);
  const auto rows = ironbars::host::NearestAxis(static_cast<int>(png.height), height);
  int worst = 0;
  long beyond = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t index = png.pixels[static_cast<size_t>(rows[static_cast<size_t>(y)]) * png.width +
                                       static_cast<size_t>(columns[static_cast<size_t>(x)])];
      int largest = 0;
      for (int c = 0; c < 3; ++c) {
        largest = std::max(largest, std::abs(rgb[static_cast<size_t>(3 * (y * width + x) + c)] -
                                             png.palette[static_cast<size_t>(3 * index + c)]));
      }
      worst = std::max(worst, largest);
      beyond += largest > tolerance;
    }
  }
  std::cout << beyond << " pixels more than " << tolerance << " levels off, the worst " << worst << "\n";
  return beyond == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: frame_compare flat|every PNG RGB WIDTH HEIGHT TOLERANCE\n";
    return 2;
  }
  const std::string mode = argv[1];
  std::string error;
  const auto png = ironbars::host::ReadIndexedPng(argv[2], error);
  if (!png) {
    std::cerr << "frame_compare: " << error << "\n";
    return 2;
  }
  std::ifstream in(argv[3], std::ios::binary);
  const std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int width = std::atoi(argv[4]), height = std::atoi(argv[5]), tolerance = std::atoi(argv[6]);
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    std::cerr << "frame_compare: " << argv[3] << " holds " << rgb.size() << " bytes, not a " << width << "x" << height
              << " RGB frame\n";
    return 2;
  }
  if (mode == "flat") return Flat(*png, rgb, width, height, tolerance);
  if (mode == "every") return Every(*png, rgb, width, height, tolerance);
  std::cerr << "frame_compare: no mode " << mode << "\n";
  return 2;
}
