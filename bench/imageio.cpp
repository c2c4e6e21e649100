// The still readers beside the bare libraries on the same files: our JPEG, PNG and TIFF
// reads into a picture's planes, and libjpeg-turbo, libpng and libtiff decoding the same
// file to rows of interleaved RGB with the same settings (the fast integer transform; high
// bytes of 16-bit samples and no alpha; scanline reads). The files are made at start from a
// 1920 x 1080 photograph-like image. After the run a table gives each format's figures and
// our overhead over the library; the goal is at most 10%.

#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

// The library's header needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "bench/bench_start.h"
#include "engine/core/imageio/image_read.h"
#include "engine/core/kernels/picture.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Smooth shading, edges and a little sensor noise: what a camera gives a coder.
std::vector<std::uint8_t> PhotoRgb() {
  std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
  // The seed is fixed, so every run codes the same noise and the timings stay comparable. One
  // number is drawn per sample in the order y, x, channel; another loop order would give another
  // picture.
  std::mt19937 rng(11);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double u = x / double(kWidth);
      const double v = y / double(kHeight);
      const double shade = 0.5 + 0.35 * std::sin(6 * u + 2 * v) * std::cos(5 * v - u);
      // Cells of 160 x 120 pixels whose column and row add up to a multiple of 5 are lifted by 40,
      // which gives diagonal bands with hard borders: x = 800, y = 0 lies in cell 5 + 0 and is
      // lifted, x = 640 in cell 4 + 0 is not.
      const bool edge = ((x / 160) + (y / 120)) % 5 == 0;
      for (int c = 0; c < 3; ++c) {
        // The noise runs from -4 to 4. The clamp below matters at the top: shade is at most 0.85,
        // so the last channel is bounded by 255 * 0.85 * 1.0 + 40 + 4, about 261, which is more
        // than a byte holds.
        const double base = 255 * shade * (0.7 + 0.15 * c) + (edge ? 40 : 0) + int(rng() % 9) - 4;
        rgb[(std::size_t{std::size_t(y)} * kWidth + x) * 3 + c] =
            static_cast<std::uint8_t>(std::lround(std::fmin(255, std::fmax(0, base))));
      }
    }
  }
  return rgb;
}

void WriteJpeg(const std::string& path, const std::vector<std::uint8_t>& rgb) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error handler goes in before jpeg_create_compress, which may already report through it.
  // The standard one ends the program on a fatal error, so the calls below return no status to
  // test.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&c, f);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults are chosen from in_color_space, so that field has to be set first; the quality
  // comes after, because the defaults would overwrite its quantisation tables.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // The cast only satisfies the library's interface, which reads the row. jpeg_write_scanlines
    // moves next_scanline on, and that is what ends the loop.
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + std::size_t{c.next_scanline} * kWidth * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; ++y) png_write_row(png, rgb.data() + std::size_t(y) * kWidth * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

void WriteTiff(const std::string& path, const std::vector<std::uint8_t>& rgb) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The predictor is a tag of the LZW codec, so it can be set only after the compression has been
  // chosen.
  TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  // The default strip size is worked out from the bytes in a row, so width, samples per pixel and
  // bits per sample must be set before this call.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  for (int y = 0; y < kHeight; ++y) {
    TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(rgb.data() + std::size_t(y) * kWidth * 3),
                      static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tiff);
}

// The bare libraries: the whole image as rows of interleaved RGB.
bool BareJpeg(const std::string& path, std::uint8_t* rgb) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  // The choice of transform has its one place here: jpeg_read_header resets the decoding
  // parameters to their defaults, and jpeg_start_decompress builds the decoder from them.
  d.dct_method = JDCT_IFAST;
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rgb + std::size_t{d.output_scanline} * d.output_width * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  return true;
}

bool BarePng(const std::string& path, std::uint8_t* rgb) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  png_set_strip_16(png);
  png_set_expand(png);
  png_set_strip_alpha(png);
  // Applies the three conversions above to the info structure. The row size asked for below is
  // then that of the converted rows, 1920 * 3 = 5760 bytes; asked for earlier it would describe
  // the rows as stored in the file.
  png_read_update_info(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const std::size_t stride = png_get_rowbytes(png, info);
  for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, rgb + y * stride, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

bool BareTiff(const std::string& path, std::uint8_t* rgb) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  std::uint32_t h = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  const tmsize_t stride = TIFFScanlineSize(tiff);
  bool ok = true;
  // Rows are read strictly in order, as LZW strips cannot be entered in the middle. The first row
  // that fails ends the loop and makes the result false.
  for (std::uint32_t y = 0; y < h && ok; ++y) ok = TIFFReadScanline(tiff, rgb + y * stride, y, 0) == 1;
  TIFFClose(tiff);
  return ok;
}

struct Files {
  std::string dir;
  std::map<std::string, std::string> path;  // by format
};

Files& TheFiles() {
  // The static is initialised at the first call, so the image is made and coded once, and later
  // calls return the same paths. The folder is not removed by Files itself; main does that after
  // the run.
  static Files files = [] {
    Files f;
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    f.dir = pattern;
    const std::vector<std::uint8_t> rgb = PhotoRgb();
    f.path["jpeg"] = f.dir + "/photo.jpg";
    f.path["png"] = f.dir + "/photo.png";
    f.path["tiff"] = f.dir + "/photo.tif";
    WriteJpeg(f.path["jpeg"], rgb);
    WritePng(f.path["png"], rgb);
    WriteTiff(f.path["tiff"], rgb);
    return f;
  }();
  return files;
}

using ImageReader = int (*)(ImageHeader*, Picture*, const char*);
using BareDecode = bool (*)(const std::string&, std::uint8_t*);

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Our read and the library's decode of the same file, one after the other in alternating
// order, so that the load of a shared machine falls on both alike; each one's time per image
// goes into its own counter.
void Pair(benchmark::State& state, const std::string& format, ImageReader reader, BareDecode decode) {
  std::vector<std::uint8_t> planes[3];
  Picture pic{};
  pic.width = kWidth;
  pic.height = kHeight;
  pic.kind = PICTURE_COLOUR;
  for (int i = 0; i < 3; ++i) {
    // Filling the planes here also touches their memory, so the first timed read does not pay for
    // fresh pages. The same holds for rgb below.
    planes[i].assign(std::size_t{kWidth} * kHeight, 0);
    pic.planes[PLANE_INDEX_RED + i] = planes[i].data();
  }
  std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
  // Fetched before the loop, so that the making of the files, which the first call triggers, stays
  // out of the timings.
  const std::string path = TheFiles().path[format];
  double ours = 0;
  double bare = 0;
  bool ours_first = true;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const auto start = std::chrono::steady_clock::now();
      // True in the first pass when ours goes first, and in the second pass when it does not.
      // Iteration 1 runs ours then the library, iteration 2 the library then ours, and each
      // iteration runs both once.
      if (ours_first == (k == 0)) {
        if (!reader(nullptr, &pic, path.c_str())) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(planes[0].data());
        ours += Milliseconds(std::chrono::steady_clock::now() - start);
      } else {
        if (!decode(path, rgb.data())) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(rgb.data());
        bare += Milliseconds(std::chrono::steady_clock::now() - start);
      }
    }
    ours_first = !ours_first;
  }
  // The sums are divided by the number of iterations: 500 ms over 50 iterations is reported as 10
  // ms per image. The time in the console's own columns covers both decodes together.
  state.counters["ours_ms"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
  state.counters["library_ms"] = benchmark::Counter(bare, benchmark::Counter::kAvgIterations);
}

// Collects the medians of every run for the table printed after the console output.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Single runs and medians pass, other aggregates such as the mean do not. Assigning by name
      // below lets a median reported later replace the single runs before it, while a program run
      // without repetitions still fills the table.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto ours = run.counters.find("ours_ms");
      const auto bare = run.counters.find("library_ms");
      if (ours == run.counters.end() || bare == run.counters.end()) continue;
      times_[run.run_name.function_name] = {ours->second.value, bare->second.value};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintTable() const {
    std::printf("\n%-8s %12s %12s %10s  %s\n", "format", "ours (ms)", "bare (ms)", "overhead", "library");
    for (const auto& [format, t] : times_) {
      // A library time of zero would be divided by below. The overhead is the excess over the
      // library: 11 ms against 10 ms gives 100 * (1.1 - 1) = 10.0%.
      if (t.second <= 0) continue;
      std::printf("%-8s %12.2f %12.2f %9.1f%%  %s\n", format.c_str(), t.first, t.second, 100 * (t.first / t.second - 1),
                  Library(format));
    }
  }

 private:
  static const char* Library(const std::string& format) {
    // Whatever is neither jpeg nor png is labelled libtiff, so a further format needs its own case
    // here.
    return format == "jpeg" ? "libjpeg-turbo" : format == "png" ? "libpng" : "libtiff";
  }
  std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // The registered name becomes the key of the table and selects the library's label, so it must
  // match the strings in Library. The format given to Pair must be a key of Files::path.
  benchmark::RegisterBenchmark("jpeg", [](benchmark::State& s) {
    Pair(s, "jpeg", JpegRead, BareJpeg);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("png", [](benchmark::State& s) {
    Pair(s, "png", PngRead, BarePng);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("tiff", [](benchmark::State& s) {
    Pair(s, "tiff", TiffRead, BareTiff);
  })->Unit(benchmark::kMillisecond);

  TableReporter reporter;
  const int status = RunBenchmarks(argc, argv, reporter);
  std::error_code ec;
  // Runs after the benchmarks, which read the files until the end. The error code overload keeps a
  // failed removal from throwing, so the status of the run is returned either way.
  std::filesystem::remove_all(TheFiles().dir, ec);
  return status;
}
