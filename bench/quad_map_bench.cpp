// Quad-map kernels beside pixman's affine composite of the same quad, in megapixels per
// second of the quad's area: a 720 x 576 picture turned and enlarged onto a 1920 x 1080 one.
// These rows join the kernels program's table (registered before its main runs).
//
// pixman works on packed 32-bit pixels through the inverse of the quad's mapping, with the
// bilinear filter for full quality and the nearest one for draft, over the quad's bounding
// box (outside the source it samples nothing): OVER of an opaque source for the colour copy,
// OVER of a source with alpha for the blend, SRC for the kernels that write alpha.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/programs/quad_map_kernels.h"

namespace {

constexpr int kSrcW = 720, kSrcH = 576, kDstW = 1920, kDstH = 1080;
constexpr double kAngle = 0.3, kScale = 1.3;

struct Planes {
  int w, h;
  std::vector<std::uint8_t> p[4];
  Picture pic{};

  Planes(int width, int height, PlaneMask planes, std::uint32_t seed) : w(width), h(height) {
    std::mt19937 rng(seed);
    pic.width = w;
    pic.height = h;
    pic.kind = PICTURE_PLANES;
    for (int i = 0; i < 4; ++i) {
      if (!((planes >> i) & 1)) continue;
      p[i].resize(std::size_t(w) * h);
      for (auto& b : p[i]) b = static_cast<std::uint8_t>(rng());
      pic.planes[i] = p[i].data();
    }
  }
};

struct Mapping {
  QuadCorners source;
  QuadCorners corners;
  double dst_x[4], dst_y[4];
  double area;
  int box_x0, box_y0, box_x1, box_y1;
};

// The source's corners turned by kAngle and scaled by kScale about the destination's centre.
Mapping MakeMapping() {
  Mapping m{};
  const double sx[4] = {0, kSrcW - 1.0, kSrcW - 1.0, 0}, sy[4] = {0, 0, kSrcH - 1.0, kSrcH - 1.0};
  const double c = std::cos(kAngle), s = std::sin(kAngle);
  m.box_x0 = kDstW;
  m.box_y0 = kDstH;
  for (int i = 0; i < 4; ++i) {
    const double dx = (sx[i] - (kSrcW - 1) / 2.0) * kScale, dy = (sy[i] - (kSrcH - 1) / 2.0) * kScale;
    m.dst_x[i] = kDstW / 2.0 + c * dx - s * dy;
    m.dst_y[i] = kDstH / 2.0 + s * dx + c * dy;
    m.source.p[i] = {static_cast<std::int32_t>(sx[i] * 65536), static_cast<std::int32_t>(sy[i] * 65536)};
    m.corners.p[i] = {static_cast<std::int32_t>(m.dst_x[i] * 65536), static_cast<std::int32_t>(m.dst_y[i] * 65536)};
    m.box_x0 = std::min(m.box_x0, static_cast<int>(std::floor(m.dst_x[i])));
    m.box_y0 = std::min(m.box_y0, static_cast<int>(std::floor(m.dst_y[i])));
    m.box_x1 = std::max(m.box_x1, static_cast<int>(std::ceil(m.dst_x[i])));
    m.box_y1 = std::max(m.box_y1, static_cast<int>(std::ceil(m.dst_y[i])));
  }
  m.area = (kSrcW - 1) * kScale * (kSrcH - 1) * kScale;
  return m;
}

struct PixmanDeleter {
  void operator()(pixman_image_t* i) const { pixman_image_unref(i); }
};
using PixmanImage = std::shared_ptr<pixman_image_t>;

std::vector<std::shared_ptr<void>> g_keep;

PixmanImage Image(pixman_format_code_t format, int w, int h, int bytes_per_pixel, std::uint32_t seed) {
  const int stride = (w * bytes_per_pixel + 3) & ~3;
  auto bits = std::make_shared<std::vector<std::uint32_t>>(std::size_t(stride / 4) * h);
  std::mt19937 rng(seed);
  for (auto& x : *bits) x = rng();
  g_keep.push_back(bits);
  return PixmanImage(pixman_image_create_bits(format, w, h, bits->data(), stride), PixmanDeleter());
}

void Add(const std::string& row, const char* impl, double pixels, std::function<void()> body) {
  benchmark::RegisterBenchmark((row + "/" + impl).c_str(),
                               [pixels, body](benchmark::State& state) {
                                 for (auto _ : state) {
                                   body();
                                   benchmark::ClobberMemory();
                                 }
                                 state.counters["Mpix/s"] = benchmark::Counter(
                                     pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
                               })
      ->Unit(benchmark::kMicrosecond);
}

struct Row {
  const char* name;
  int key;
  QuadKernelFn full, draft;
  PlaneMask src, dst;
  pixman_op_t op;
  pixman_format_code_t pixman_src, pixman_dst;
  int bytes;
};

bool RegisterQuadMapRows() {
  const Mapping m = MakeMapping();
  const Row rows[] = {
      {"colour", 3, QuadMapColour, QuadMapColourDraft, PLANES_COLOUR, PLANES_COLOUR, PIXMAN_OP_OVER, PIXMAN_x8r8g8b8,
       PIXMAN_x8r8g8b8, 4},
      {"colour blend", 7, QuadMapColourBlend, QuadMapColourBlendDraft, PLANES_ALL, PLANES_COLOUR, PIXMAN_OP_OVER,
       PIXMAN_a8r8g8b8, PIXMAN_x8r8g8b8, 4},
      {"alpha", 12, QuadMapAlpha, QuadMapAlphaDraft, PLANE_ALPHA, PLANE_ALPHA, PIXMAN_OP_SRC, PIXMAN_a8, PIXMAN_a8, 1},
      {"colour and alpha", 15, QuadMapColourAlpha, QuadMapColourAlphaDraft, PLANES_ALL, PLANES_ALL, PIXMAN_OP_SRC,
       PIXMAN_a8r8g8b8, PIXMAN_a8r8g8b8, 4},
  };

  // pixman maps destination pixel centres back into the source.
  pixman_f_transform forward{};
  const double c = std::cos(kAngle) * kScale, s = std::sin(kAngle) * kScale;
  forward.m[0][0] = c;
  forward.m[0][1] = -s;
  forward.m[1][0] = s;
  forward.m[1][1] = c;
  forward.m[0][2] = m.dst_x[0];
  forward.m[1][2] = m.dst_y[0];
  forward.m[2][2] = 1;
  pixman_f_transform inverse;
  pixman_f_transform_invert(&inverse, &forward);
  pixman_transform_t transform;
  pixman_transform_from_pixman_f_transform(&transform, &inverse);

  const FixedRect clip{0, 0, (kDstW - 1) * 65536, (kDstH - 1) * 65536};
  for (const Row& r : rows) {
    for (const bool full : {true, false}) {
      const std::string row = std::string("quad map ") + std::to_string(r.key) + " " + r.name +
                              (full ? ", full" : ", draft");
      auto src = std::make_shared<Planes>(kSrcW, kSrcH, r.src, 31);
      auto dst = std::make_shared<Planes>(kDstW, kDstH, r.dst, 32);
      g_keep.push_back(src);
      g_keep.push_back(dst);
      const QuadKernelFn kernel = full ? r.full : r.draft;
      Add(row, "ours", m.area, [=] { kernel(&src->pic, &m.source, &dst->pic, &m.corners, &clip); });

      PixmanImage psrc = Image(r.pixman_src, kSrcW, kSrcH, r.bytes, 33);
      PixmanImage pdst = Image(r.pixman_dst, kDstW, kDstH, r.bytes, 34);
      pixman_image_set_transform(psrc.get(), &transform);
      pixman_image_set_filter(psrc.get(), full ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
      pixman_image_set_repeat(psrc.get(), PIXMAN_REPEAT_NONE);
      const int x = m.box_x0, y = m.box_y0, w = m.box_x1 - m.box_x0, h = m.box_y1 - m.box_y0;
      const pixman_op_t op = r.op;
      Add(row, "pixman", m.area, [=] {
        pixman_image_composite32(op, psrc.get(), nullptr, pdst.get(), x, y, 0, 0, x, y, w, h);
      });
    }
  }
  return true;
}

[[maybe_unused]] const bool g_registered = RegisterQuadMapRows();

}  // namespace
