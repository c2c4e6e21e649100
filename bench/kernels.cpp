// Pixel kernels beside the peer libraries on the same work, single thread, in megapixels
// per second (for the scalers, of the destination). After the run a table gives each row's
// figures and the ratio of ours to the best peer.
//
// Peers: libyuv (planar and packed converters, BlendPlane, InterpolatePlane, ScalePlane),
// pixman (OVER through an a8 mask on 32-bit pixels, scaling with a transform) and libswscale
// (unscaled conversions with full-range YUV, scaling of planar GBR).

#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <pixman.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_start.h"
#include "engine/core/kernels/cross_fade.h"
#include "engine/core/kernels/mask_blend.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/kernels/pixel_convert.h"
#include "engine/core/kernels/scale.h"

namespace {

// Add registers our kernels under this name and PrintTable finds them by it; any other
// implementation name in a row counts as a peer.
constexpr char kOurs[] = "ours";

// Everything a registered benchmark points into lives until the program ends.
std::vector<std::shared_ptr<void>> g_keep;

// A shared_ptr<void> made from a shared_ptr<T> still destroys a T, so one list can hold buffers of
// different types. The argument is returned so that a call can wrap make_shared directly.
template <class T>
std::shared_ptr<T> Keep(std::shared_ptr<T> p) {
  g_keep.push_back(p);
  return p;
}

struct Size {
  int w, h;
  std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
};

const Size kSd{720, 576};
const Size kHd{1920, 1080};

// Planes of one picture with stride = width, filled with noise.
struct Planes {
  int w, h;
  std::vector<std::uint8_t> p[4];
  Picture pic{};

  // One generator runs on through all four planes, so they differ from each other, while the same
  // seed and size always give the same picture.
  Planes(int width, int height, std::uint32_t seed) : w(width), h(height) {
    std::mt19937 rng(seed);
    pic.width = w;
    pic.height = h;
    pic.kind = PICTURE_PLANES;
    for (int i = 0; i < 4; ++i) {
      p[i].resize(std::size_t(w) * h);
      for (auto& b : p[i]) b = static_cast<std::uint8_t>(rng());
      pic.planes[i] = p[i].data();
    }
  }
  // pic holds bare pointers into p. A copied Planes would have its own vectors but a pic that
  // still points into the first object's, so copying is ruled out and the objects are shared by
  // pointer.
  Planes(const Planes&) = delete;
};

std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

void SetRate(benchmark::State& state, double pixels) {
  // The counter holds the megapixels of all iterations, and kIsRate divides it by the measured
  // time. For 1920 x 1080, 1000 iterations in 0.5 s give 2073.6 / 0.5 = 4147.2.
  state.counters["Mpix/s"] = benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Registers one implementation of one row: body runs once per iteration.
void Add(const std::string& row, const std::string& impl, double pixels, std::function<void()> body) {
  // TableReporter splits this name at its last slash to get row and implementation back, so impl
  // must not contain one. The lambda copies body, and with it whatever body has captured, for as
  // long as the benchmark is registered.
  benchmark::RegisterBenchmark((row + "/" + impl).c_str(),
                               [pixels, body](benchmark::State& state) {
                                 for (auto _ : state) {
                                   body();
                                   // Makes the compiler treat the output buffers as read after
                                   // each pass, so that writes nobody looks at are not dropped.
                                   benchmark::ClobberMemory();
                                 }
                                 // Called after the loop, when the iteration count is final.
                                 SetRate(state, pixels);
                               })
      ->Unit(benchmark::kMicrosecond);
}

// --- libswscale ---
struct SwsDeleter {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
using Sws = std::shared_ptr<SwsContext>;

// Builds the context once, outside the timed body, so that the set-up cost of libswscale is not
// measured. A refused pair of formats ends the program rather than leaving a row without its peer.
Sws MakeSws(int sw, int sh, AVPixelFormat from, int dw, int dh, AVPixelFormat to, int flags) {
  SwsContext* c = sws_getContext(sw, sh, from, dw, dh, to, flags, nullptr, nullptr, nullptr);
  if (!c) {
    std::fprintf(stderr, "libswscale refused %d -> %d\n", from, to);
    std::exit(1);
  }
  // Full-range YUV on both sides (RGB is full range anyway).
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
  // The last three values are brightness 0 and contrast and saturation of 1.0 in 16.16 fixed
  // point, so no picture adjustment is mixed into the conversion.
  sws_setColorspaceDetails(c, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
  return Sws(c, SwsDeleter());
}

// FFmpeg's planar GBR order: green, blue, red, alpha.
struct GbrView {
  // The view owns nothing: its pointers go into the vectors of a Planes, which must live as long
  // as any lambda that copied the view.
  const std::uint8_t* data[4];
  int stride[4];
};
GbrView Gbr(const Planes& p) {
  // The strides equal the width because Planes stores its rows without padding.
  return {{p.p[PLANE_INDEX_GREEN].data(), p.p[PLANE_INDEX_BLUE].data(), p.p[PLANE_INDEX_RED].data(),
           p.p[PLANE_INDEX_ALPHA].data()},
          {p.w, p.w, p.w, p.w}};
}

// --- Conversion rows ---
void ConversionRows(const Size& s) {
  const std::string size = s.Name();
  const double px = double(s.w) * s.h;
  auto planes = Keep(std::make_shared<Planes>(s.w, s.h, 1));
  auto out = Keep(std::make_shared<Planes>(s.w, s.h, 2));
  // The packed buffers are shared by all the rows of this function, as source in some and
  // destination in others, so their contents depend on which rows ran before. The size and the
  // strides stay the same throughout.
  auto bgra = Keep(std::make_shared<std::vector<std::uint8_t>>(Noise(std::size_t(s.w) * 4 * s.h, 3)));
  auto bgr = Keep(std::make_shared<std::vector<std::uint8_t>>(Noise(std::size_t(s.w) * 3 * s.h, 4)));
  // Packed 4:2:2 takes two bytes per pixel, as two neighbours share one pair of chroma samples:
  // 720 x 576 needs 829440 bytes.
  auto yuv = Keep(std::make_shared<std::vector<std::uint8_t>>(Noise(std::size_t(s.w) * 2 * s.h, 5)));
  const int w = s.w, h = s.h;
  const GbrView in_gbr = Gbr(*planes);
  GbrView out_gbr = Gbr(*out);
  // Gbr gives read-only pointers, but the vectors of out are not const, so writing through the
  // cast is allowed.
  std::uint8_t* const out_planes[4] = {const_cast<std::uint8_t*>(out_gbr.data[0]), const_cast<std::uint8_t*>(out_gbr.data[1]),
                                       const_cast<std::uint8_t*>(out_gbr.data[2]), const_cast<std::uint8_t*>(out_gbr.data[3])};
  // P and O are bare pointers to the plane arrays inside planes and out. Lambdas that capture only
  // these hold no share of the buffers; it is Keep that makes them outlive this function.
  const std::vector<std::uint8_t>* P = planes->p;
  std::vector<std::uint8_t>* O = out->p;

  auto sws_to_packed = [=](const std::string& row, AVPixelFormat from, AVPixelFormat to, std::vector<std::uint8_t>* dst,
                           int bpp) {
    // Source and destination have the same size, so nothing is resampled and only the layout
    // changes. The context is captured by the body and freed with it.
    Sws c = MakeSws(w, h, from, w, h, to, SWS_POINT);
    Add(row, "swscale", px, [=] {
      std::uint8_t* d[1] = {dst->data()};
      const int ds[1] = {w * bpp};
      sws_scale(c.get(), in_gbr.data, in_gbr.stride, 0, h, d, ds);
    });
  };
  auto sws_to_planar = [=](const std::string& row, AVPixelFormat from, AVPixelFormat to, const std::vector<std::uint8_t>* src,
                           int bpp) {
    Sws c = MakeSws(w, h, from, w, h, to, SWS_POINT);
    Add(row, "swscale", px, [=] {
      const std::uint8_t* sd[1] = {src->data()};
      const int ss[1] = {w * bpp};
      sws_scale(c.get(), sd, ss, 0, h, out_planes, out_gbr.stride);
    });
  };

  std::string row = "planes to BGRA, opaque " + size;
  // The planes are numbered alpha 0, red 1, green 2, blue 3, as the libyuv calls in these rows
  // show. What libyuv calls ARGB is a little-endian word, so its bytes in memory are B, G, R, A,
  // the same layout as BGRA here.
  Add(row, kOurs, px, [=] { PlanesToRgb32OpaqueTopDown(&planes->pic, 0, 0, w, h, bgra->data(), 4 * w); });
  // With no alpha plane given, MergeARGBPlane writes 255 into every alpha byte, which matches the
  // opaque row.
  Add(row, "libyuv", px, [=] {
    libyuv::MergeARGBPlane(P[1].data(), w, P[2].data(), w, P[3].data(), w, nullptr, 0, bgra->data(), 4 * w, w, h);
  });
  sws_to_packed(row, AV_PIX_FMT_GBRP, AV_PIX_FMT_BGRA, bgra.get(), 4);

  row = "planes and alpha to BGRA " + size;
  Add(row, kOurs, px, [=] { PlanesToArgb32TopDown(&planes->pic, 0, 0, w, h, bgra->data(), 4 * w); });
  Add(row, "libyuv", px, [=] {
    libyuv::MergeARGBPlane(P[1].data(), w, P[2].data(), w, P[3].data(), w, P[0].data(), w, bgra->data(), 4 * w, w, h);
  });
  sws_to_packed(row, AV_PIX_FMT_GBRAP, AV_PIX_FMT_BGRA, bgra.get(), 4);

  row = "BGRA to planes " + size;
  Add(row, kOurs, px, [=] { Rgb32ToPlanesTopDown(bgra->data(), 4 * w, &out->pic, 0, 0, w, h); });
  // The null alpha destination makes libyuv skip that channel, so both sides write three planes;
  // the row after next passes plane 0 and writes four.
  Add(row, "libyuv", px, [=] {
    libyuv::SplitARGBPlane(bgra->data(), 4 * w, O[1].data(), w, O[2].data(), w, O[3].data(), w, nullptr, 0, w, h);
  });
  sws_to_planar(row, AV_PIX_FMT_BGRA, AV_PIX_FMT_GBRP, bgra.get(), 4);

  row = "BGRA to planes and alpha " + size;
  Add(row, kOurs, px, [=] { Argb32ToPlanesTopDown(bgra->data(), 4 * w, &out->pic, 0, 0, w, h); });
  Add(row, "libyuv", px, [=] {
    libyuv::SplitARGBPlane(bgra->data(), 4 * w, O[1].data(), w, O[2].data(), w, O[3].data(), w, O[0].data(), w, w, h);
  });
  sws_to_planar(row, AV_PIX_FMT_BGRA, AV_PIX_FMT_GBRAP, bgra.get(), 4);

  // libyuv's packed RGB puts its first plane first: given blue, green, red it writes BGR24.
  row = "planes to BGR24 " + size;
  Add(row, kOurs, px, [=] { PlanesToRgb24TopDown(&planes->pic, 0, 0, w, h, bgr->data(), 3 * w); });
  Add(row, "libyuv", px, [=] {
    libyuv::MergeRGBPlane(P[3].data(), w, P[2].data(), w, P[1].data(), w, bgr->data(), 3 * w, w, h);
  });
  sws_to_packed(row, AV_PIX_FMT_GBRP, AV_PIX_FMT_BGR24, bgr.get(), 3);

  row = "BGR24 to planes " + size;
  Add(row, kOurs, px, [=] { Rgb24ToPlanesTopDown(bgr->data(), 3 * w, &out->pic, 0, 0, w, h); });
  Add(row, "libyuv", px, [=] {
    libyuv::SplitRGBPlane(bgr->data(), 3 * w, O[3].data(), w, O[2].data(), w, O[1].data(), w, w, h);
  });
  sws_to_planar(row, AV_PIX_FMT_BGR24, AV_PIX_FMT_GBRP, bgr.get(), 3);

  // libyuv has no planar RGB to 4:2:2: its nearest work starts from packed BGRA (with
  // limited-range BT.601 arithmetic).
  row = "planes to YUY2 " + size;
  Add(row, kOurs, px, [=] { PlanesToYuy2(&planes->pic, 0, 0, yuv->data(), 0, 0, 2 * w, w, h); });
  Add(row, "libyuv", px, [=] { libyuv::ARGBToYUY2(bgra->data(), 4 * w, yuv->data(), 2 * w, w, h); });
  sws_to_packed(row, AV_PIX_FMT_GBRP, AV_PIX_FMT_YUYV422, yuv.get(), 2);

  row = "YUY2 to planes " + size;
  Add(row, kOurs, px, [=] { Yuy2ToPlanes(yuv->data(), 0, 0, 2 * w, &out->pic, 0, 0, w, h); });
  Add(row, "libyuv", px, [=] { libyuv::YUY2ToARGB(yuv->data(), 2 * w, bgra->data(), 4 * w, w, h); });
  sws_to_planar(row, AV_PIX_FMT_YUYV422, AV_PIX_FMT_GBRP, yuv.get(), 2);

  row = "planes to UYVY " + size;
  Add(row, kOurs, px, [=] { PlanesToUyvy(&planes->pic, 0, 0, yuv->data(), 0, 0, 2 * w, w, h); });
  Add(row, "libyuv", px, [=] { libyuv::ARGBToUYVY(bgra->data(), 4 * w, yuv->data(), 2 * w, w, h); });
  sws_to_packed(row, AV_PIX_FMT_GBRP, AV_PIX_FMT_UYVY422, yuv.get(), 2);

  row = "UYVY to planes " + size;
  Add(row, kOurs, px, [=] { UyvyToPlanes(yuv->data(), 0, 0, 2 * w, &out->pic, 0, 0, w, h); });
  Add(row, "libyuv", px, [=] { libyuv::UYVYToARGB(yuv->data(), 2 * w, bgra->data(), 4 * w, w, h); });
  sws_to_planar(row, AV_PIX_FMT_UYVY422, AV_PIX_FMT_GBRP, yuv.get(), 2);

  // Decoded video: 4:2:0 YCbCr of studio range into the colour planes. libswscale does the
  // same work (to planar GBR); libyuv has no planar RGB output and writes packed BGRA.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  // The chroma size is rounded up, so that an odd last column or row keeps its sample: a width of
  // 5 gives 3. For 720 x 576 each chroma plane is 360 x 288.
  auto luma = Keep(std::make_shared<std::vector<std::uint8_t>>(Noise(std::size_t(w) * h, 6)));
  auto chroma = Keep(std::make_shared<std::vector<std::uint8_t>>(Noise(std::size_t(cw) * ch * 2, 7)));
  // Both chroma planes lie in one buffer, one after the other; for 720 x 576 the second starts at
  // byte 103680. These are bare pointers again, which is why luma and chroma go through Keep.
  const std::uint8_t* const yuv420[3] = {luma->data(), chroma->data(), chroma->data() + std::size_t(cw) * ch};
  const YcbcrFrame frame{{yuv420[0], yuv420[1], yuv420[2]}, {w, cw, cw}, true, true, false};
  row = "YCbCr 4:2:0 to planes " + size;
  Add(row, kOurs, px, [=] { YcbcrToPlanes(frame, &out->pic, w, h); });
  Add(row, "libyuv", px, [=] {
    libyuv::I420ToARGB(yuv420[0], w, yuv420[1], cw, yuv420[2], cw, bgra->data(), 4 * w, w, h);
  });
  Sws yuv_to_gbr = MakeSws(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_GBRP, SWS_POINT);
  Add(row, "swscale", px, [=] {
    const int strides[3] = {w, cw, cw};
    sws_scale(yuv_to_gbr.get(), yuv420, strides, 0, h, out_planes, out_gbr.stride);
  });
}

// --- pixman ---
struct PixmanDeleter {
  // pixman counts references itself. The shared_ptr holds exactly one of them and gives it back
  // when the last lambda is gone.
  void operator()(pixman_image_t* i) const { pixman_image_unref(i); }
};
using PixmanImage = std::shared_ptr<pixman_image_t>;

// The image refers to the words given and does not take them over, so they have to outlive it. The
// callers pass buffers held by Keep.
PixmanImage Image(pixman_format_code_t format, int w, int h, std::vector<std::uint32_t>* bits, int stride_bytes) {
  return PixmanImage(pixman_image_create_bits(format, w, h, bits ? bits->data() : nullptr, stride_bytes),
                     PixmanDeleter());
}

// One word is one 32-bit pixel, so n counts pixels. Using words also gives pixman the alignment it
// needs.
std::shared_ptr<std::vector<std::uint32_t>> Words(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto v = Keep(std::make_shared<std::vector<std::uint32_t>>(n));
  for (auto& x : *v) x = rng();
  return v;
}

// A soft wipe: transparent on the left third, a ramp, opaque on the right third.
void WipeMask(std::uint8_t* m, int w, int h) {
  // With w = 720 a third is 240: x = 240 gives 0, x = 360 gives 120 * 255 / 240 = 127, x = 480
  // gives 255, and the clamp flattens both sides. The width must be at least 3, or the division is
  // by zero.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m[std::size_t(y) * w + x] = static_cast<std::uint8_t>(std::clamp((x - w / 3) * 255 / (w / 3), 0, 255));
}

// --- Blend rows ---
void BlendRows(const Size& s) {
  const std::string size = s.Name();
  const double px = double(s.w) * s.h;
  const int w = s.w, h = s.h;
  // These are not passed to Keep: the lambdas that use them copy the shared_ptr itself, so the
  // registered benchmarks hold the pictures.
  auto src = std::make_shared<Planes>(w, h, 11);
  auto dst = std::make_shared<Planes>(w, h, 12);
  auto mask = std::make_shared<Planes>(w, h, 13);  // plane 0 is the mask
  auto wipe = std::make_shared<Planes>(w, h, 14);
  WipeMask(wipe->p[0].data(), w, h);

  auto src32 = Words(std::size_t(w) * h, 15);
  auto dst32 = Words(std::size_t(w) * h, 16);
  // The x8 format has no alpha, so pixman takes the source as opaque and OVER reduces to a blend
  // weighted by the mask alone, which is the work of the other two implementations.
  PixmanImage psrc = Image(PIXMAN_x8r8g8b8, w, h, src32.get(), 4 * w);
  PixmanImage pdst = Image(PIXMAN_x8r8g8b8, w, h, dst32.get(), 4 * w);
  // pixman's a8 images want rows of whole 32-bit words; the widths here are multiples of 4.
  auto mask_words = Keep(std::make_shared<std::vector<std::uint32_t>>(std::size_t(w) * h / 4));
  auto wipe_words = Keep(std::make_shared<std::vector<std::uint32_t>>(std::size_t(w) * h / 4));
  // The masks are copied so that pixman reads the same weights as the others. The buffer has w * h
  // / 4 words, 103680 for 720 x 576, and holds the w * h bytes exactly because w is a multiple of
  // 4.
  std::memcpy(mask_words->data(), mask->p[0].data(), std::size_t(w) * h);
  std::memcpy(wipe_words->data(), wipe->p[0].data(), std::size_t(w) * h);
  PixmanImage pmask = Image(PIXMAN_a8, w, h, mask_words.get(), w);
  PixmanImage pwipe = Image(PIXMAN_a8, w, h, wipe_words.get(), w);

  // The two masks load a kernel differently. Noise seldom has a weight of 0 or 255, while two
  // thirds of each wipe row are long runs of them, where an implementation may take a shortcut.
  for (int kind = 0; kind < 2; ++kind) {
    const std::string row = std::string(kind ? "masked blend, wipe mask " : "masked blend, noise mask ") + size;
    auto m = kind ? wipe : mask;
    PixmanImage pm = kind ? pwipe : pmask;
    // The destination is also an input and is not reset, so it moves toward the source from one
    // iteration to the next. Each pass still covers the same number of pixels.
    Add(row, kOurs, px, [=] {
      PictureBlendOnto(&src->pic, &m->pic, 0, 0, 0, 0, &dst->pic, 0, 0, w, h, PLANES_COLOUR);
    });
    Add(row, "pixman", px, [=] {
      pixman_image_composite32(PIXMAN_OP_OVER, psrc.get(), pm.get(), pdst.get(), 0, 0, 0, 0, 0, 0, w, h);
    });
    // libyuv's BlendPlane weighs the first source by the alpha: destination = blend of
    // (source, destination) written back to the destination, per colour plane.
    Add(row, "libyuv", px, [=] {
      for (int i = 1; i < 4; ++i)
        libyuv::BlendPlane(src->p[i].data(), w, dst->p[i].data(), w, m->p[0].data(), w, dst->p[i].data(), w, w, h);
    });
  }

  const std::string row = "cross-fade " + size;
  // The noise picture made for the mask serves as the second picture of the fade; here its colour
  // planes are used, not plane 0.
  auto a = src, b = mask;
  Add(row, kOurs, px, [=] {
    PictureCrossFade(&a->pic, 0, 0, &b->pic, 0, 0, &dst->pic, 0, 0, w, h, 0x5A00, PLANES_COLOUR);
  });
  // InterpolatePlane takes its fraction in 256ths, so 0x5A gives the second picture 90 / 256,
  // about 35%. The 0x5A00 in the other two calls is the same fraction written in 16 bits: 23040 /
  // 65536.
  Add(row, "libyuv", px, [=] {
    for (int i = 1; i < 4; ++i)
      libyuv::InterpolatePlane(a->p[i].data(), w, b->p[i].data(), w, dst->p[i].data(), w, w, h, 0x5A);
  });
  // pixman fades the destination toward the source through a constant mask.
  pixman_color_t grey{0, 0, 0, 0x5A00};
  // As a mask only the alpha of the fill counts, so its black colour has no effect on the result.
  PixmanImage solid(pixman_image_create_solid_fill(&grey), PixmanDeleter());
  Add(row, "pixman", px, [=] {
    pixman_image_composite32(PIXMAN_OP_OVER, psrc.get(), solid.get(), pdst.get(), 0, 0, 0, 0, 0, 0, w, h);
  });
}

// --- Scaling rows ---
void ScaleRows(const Size& from, const Size& to, bool bilinear) {
  const std::string row =
      std::string(bilinear ? "bilinear scale " : "nearest scale ") + from.Name() + " to " + to.Name();
  const double px = double(to.w) * to.h;
  auto src = std::make_shared<Planes>(from.w, from.h, 21);
  auto dst = std::make_shared<Planes>(to.w, to.h, 22);
  // The whole source onto the whole destination, as the renderer's scale op sets it up.
  const FixedRect sr{0, 0, (from.w - 1) << 16, (from.h - 1) << 16};
  // Coordinates are 16.16 fixed point. For 720 to 1920 the source ends at its last sample, 719 <<
  // 16, and the destination at its full width, 1920 << 16. The shift fits an int only for sizes
  // below 32768.
  const FixedRect dr{0, 0, to.w << 16, to.h << 16};
  if (bilinear)
    Add(row, kOurs, px, [=] { PictureScale(&src->pic, &sr, &dst->pic, &dr, &dr); });
  else
    Add(row, kOurs, px, [=] { PictureScaleDraft(&src->pic, &sr, &dst->pic, &dr, &dr); });

  const libyuv::FilterMode mode = bilinear ? libyuv::kFilterBilinear : libyuv::kFilterNone;
  // Capturing by value copies the Size objects behind the references from and to. That matters
  // because main passes temporaries, which are gone by the time the benchmark runs.
  Add(row, "libyuv", px, [=] {
    for (int i = 1; i < 4; ++i)
      libyuv::ScalePlane(src->p[i].data(), from.w, from.w, from.h, dst->p[i].data(), to.w, to.w, to.h, mode);
  });

  Sws c = MakeSws(from.w, from.h, AV_PIX_FMT_GBRP, to.w, to.h, AV_PIX_FMT_GBRP, bilinear ? SWS_BILINEAR : SWS_POINT);
  // The views hold bare pointers, and the swscale lambda captures nothing else of the pictures.
  // They stay alive through the shares of src and dst in the two lambdas registered above.
  const GbrView in = Gbr(*src);
  GbrView out = Gbr(*dst);
  Add(row, "swscale", px, [=] {
    std::uint8_t* d[3] = {const_cast<std::uint8_t*>(out.data[0]), const_cast<std::uint8_t*>(out.data[1]),
                          const_cast<std::uint8_t*>(out.data[2])};
    sws_scale(c.get(), in.data, in.stride, 0, from.h, d, out.stride);
  });

  auto src32 = Words(std::size_t(from.w) * from.h, 23);
  auto dst32 = Words(std::size_t(to.w) * to.h, 24);
  PixmanImage psrc = Image(PIXMAN_a8r8g8b8, from.w, from.h, src32.get(), 4 * from.w);
  PixmanImage pdst = Image(PIXMAN_a8r8g8b8, to.w, to.h, dst32.get(), 4 * to.w);
  pixman_transform_t t;
  // pixman's transform leads from destination to source coordinates, so the factor is source size
  // over destination size: 720 / 1920 = 0.375 when enlarging, 1920 / 480 = 4 when reducing.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(double(from.w) / to.w),
                              pixman_double_to_fixed(double(from.h) / to.h));
  pixman_image_set_transform(psrc.get(), &t);
  pixman_image_set_filter(psrc.get(), bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
  // Samples past the border repeat the nearest edge pixel. Without this pixman reads them as
  // transparent, and the bilinear filter would mix that into the edges.
  pixman_image_set_repeat(psrc.get(), PIXMAN_REPEAT_PAD);
  // SRC without a mask just stores the scaled pixels, so no blending is added to the measured
  // work. All four channels are scaled together, where the planar peers run over three planes.
  Add(row, "pixman", px, [=] {
    pixman_image_composite32(PIXMAN_OP_SRC, psrc.get(), nullptr, pdst.get(), 0, 0, 0, 0, 0, 0, to.w, to.h);
  });
}

// Collects the rates of every run for the table printed after the console output.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions the table takes each benchmark's median.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.function_name;
      // The last slash separates the implementation: "cross-fade 720x576/pixman" becomes the row
      // "cross-fade 720x576" and the column "pixman".
      const auto slash = name.rfind('/');
      const auto it = run.counters.find("Mpix/s");
      if (slash == std::string::npos || it == run.counters.end()) continue;
      const std::string row = name.substr(0, slash), impl = name.substr(slash + 1);
      // rates_ is sorted by name, so order_ remembers the order in which rows first appear and the
      // table follows the registration.
      if (std::find(order_.begin(), order_.end(), row) == order_.end()) order_.push_back(row);
      // A later report under the same name overwrites the earlier one, so a median takes the place
      // of the single runs before it.
      rates_[row][impl] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintTable() const {
    std::printf("\n%-48s %9s %9s %9s %9s %7s  %s\n", "row (Mpix/s)", "ours", "libyuv", "pixman", "swscale",
                "ratio", "best peer");
    for (const std::string& row : order_) {
      const auto& r = rates_.at(row);
      auto cell = [&](const char* impl) {
        // A row without this peer, or one left out by a filter on the command line, shows a dash.
        // Rates are rounded to whole numbers: 4147.2 becomes 4147, 4147.5 becomes 4148.
        const auto it = r.find(impl);
        return it == r.end() ? std::string("-") : std::to_string(static_cast<long>(it->second + 0.5));
      };
      std::string best;
      double best_rate = 0;
      // Picks the fastest implementation other than ours. If there is none, best stays empty and
      // best_rate zero.
      for (const auto& [impl, rate] : r)
        if (impl != kOurs && rate > best_rate) {
          best = impl;
          best_rate = rate;
        }
      const auto ours = r.find(kOurs);
      // Above 1 ours is faster: 3000 against a best peer of 2000 gives 1.50. Zero means that ours
      // or every peer is missing, and it also avoids dividing by zero.
      const double ratio = ours != r.end() && best_rate > 0 ? ours->second / best_rate : 0;
      std::printf("%-48s %9s %9s %9s %9s %7.2f  %s\n", row.c_str(), cell(kOurs).c_str(), cell("libyuv").c_str(),
                  cell("pixman").c_str(), cell("swscale").c_str(), ratio, best.c_str());
    }
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::map<std::string, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  // All rows are registered before RunBenchmarks is called, as it runs what is registered by then.
  // The buffers of every row are therefore allocated up front and held together, even when a
  // filter selects only a few.
  for (const Size& s : {kSd, kHd}) {
    ConversionRows(s);
    BlendRows(s);
  }
  // The sizes, and a downscale whose ratio is not a whole number (peers have
  // fixed-ratio paths for 4:1).
  for (bool bilinear : {true, false}) {
    ScaleRows(kSd, kHd, bilinear);
    // 1920 x 1080 to 480 x 270 is exactly 4:1 both ways, while 500 x 281 gives 3.84 across and
    // about 3.843 down.
    ScaleRows(kHd, Size{480, 270}, bilinear);
    ScaleRows(kHd, Size{500, 281}, bilinear);
  }
  TableReporter reporter;
  // The reporter must outlive this call, which feeds it during the run and then has it print the
  // table.
  return RunBenchmarks(argc, argv, reporter);
}
