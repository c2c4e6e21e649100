/*
 * Picks a given number of pictures that are well exposed, differ from their predecessor in the
 * selection and are spread over the list. Choose drives it all: it measures a thumbnail of each
 * picture, sets the priorities from the host's data, then finds the best selection by dynamic
 * programming. The measurements lie in parallel vectors indexed by picture, so they must be filled
 * in list order before Dissimilarity or the scoring reads them. GDI+ runs for the lifetime of the
 * object, which the thumbnails depend on.
 */
#include "style/construction/smart_pic.h"

#include <cmath>
#include <cstdlib>

#include "platform/com/com_ptr.h"
#include "style/construction/host_refs.h"
#include "style/timeline/string_util.h"

namespace {

constexpr int kPixels = SmartPic::kThumbWidth * SmartPic::kThumbHeight;
constexpr float kForcedPriority = 10000.0f;
// The picture state by which the host asks for a picture to be shown.
constexpr LONG kPictureStateWanted = 3;

// The thumbnail's pixels as ARGB words; opaque black wherever the file or a pixel cannot be
// read.
std::vector<ARGB> ThumbnailPixels(const std::string& name) {
  // Prefilled with black, so a failure at any step below still returns a full set of pixels and
  // the analysis needs no error path.
  std::vector<ARGB> pixels(kPixels, 0xFF000000u);
  const std::u16string path = StringUtil().ToWide(name);
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Gdiplus::Ok || !bitmap) return pixels;
  GpImage* thumbnail = nullptr;
  if (GdipGetImageThumbnail(bitmap, SmartPic::kThumbWidth, SmartPic::kThumbHeight, &thumbnail, nullptr, nullptr) ==
          Gdiplus::Ok &&
      thumbnail) {
    for (int y = 0; y < SmartPic::kThumbHeight; ++y)
      for (int x = 0; x < SmartPic::kThumbWidth; ++x) {
        ARGB colour;
        if (GdipBitmapGetPixel(static_cast<GpBitmap*>(thumbnail), x, y, &colour) == Gdiplus::Ok)
          pixels[static_cast<std::size_t>(y * SmartPic::kThumbWidth + x)] = colour;
      }
    // The thumbnail is an image of its own and is released separately from the bitmap.
    GdipDisposeImage(thumbnail);
  }
  GdipDisposeImage(bitmap);
  return pixels;
}

int Red(ARGB c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(ARGB c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(ARGB c) { return static_cast<int>(c & 0xFF); }

// Two bits of each channel.
int ColourCode(ARGB c) { return (Red(c) >> 6) << 4 | (Green(c) >> 6) << 2 | (Blue(c) >> 6); }

}  // namespace

SmartPic::SmartPic() : input_(std::make_unique<Gdiplus::GdiplusStartupInput>()) {
  GdiplusStartup(&token_, input_.get(), nullptr);
}

SmartPic::~SmartPic() {
  // A zero token means there is no GDI+ session to end.
  if (token_) GdiplusShutdown(token_);
}

// Appends one entry to each measurement vector, even for an unreadable file, so that the indices
// stay in step with the pictures.
void SmartPic::Analyse(const std::string& name) {
  const std::vector<ARGB> pixels = ThumbnailPixels(name);
  std::array<int, kPixels> codes;
  // Codes run from 0 to 63: red 200, green 100, blue 50 gives 3, 1 and 0, which is 3 * 16 + 1 * 4
  // + 0 = 52.
  for (int i = 0; i < kPixels; ++i) codes[static_cast<std::size_t>(i)] = ColourCode(pixels[static_cast<std::size_t>(i)]);

  std::array<std::uint32_t, kBins> coherent{}, incoherent{};
  static constexpr int kNeighbours[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (int y = 0; y < kThumbHeight; ++y)
    for (int x = 0; x < kThumbWidth; ++x) {
      const int code = codes[static_cast<std::size_t>(y * kThumbWidth + x)];
      bool same = true;
      for (const auto& [dx, dy] : kNeighbours) {
        const int nx = x + dx, ny = y + dy;
        // A pixel is coherent only when all eight neighbours share its code. Pixels on the border
        // lack neighbours and therefore count as incoherent.
        if (nx < 0 || ny < 0 || nx >= kThumbWidth || ny >= kThumbHeight ||
            codes[static_cast<std::size_t>(ny * kThumbWidth + nx)] != code) {
          same = false;
          break;
        }
      }
      ++(same ? coherent : incoherent)[static_cast<std::size_t>(code)];
    }
  coherent_.push_back(coherent);
  incoherent_.push_back(incoherent);

  int bright = 0;
  float sums[3] = {0.0f, 0.0f, 0.0f};
  for (ARGB c : pixels) {
    const float luminance = 0.3f * static_cast<float>(Red(c)) + 0.59f * static_cast<float>(Green(c)) +
                            0.11f * static_cast<float>(Blue(c));
    // Truncation makes 115 the lowest luminance that counts as bright; 114.9 becomes 114 and
    // fails.
    if (std::trunc(luminance) > 114.75f) ++bright;
    sums[0] += static_cast<float>(Red(c));
    sums[1] += static_cast<float>(Green(c));
    sums[2] += static_cast<float>(Blue(c));
  }
  const float b = static_cast<float>(bright) * (1.0f / kPixels);
  // A fifth of bright pixels is enough for the full mark; a tenth gives 0.5.
  brightness_.push_back(b >= 0.2f ? 1.0f : 5.0f * b);

  const float means[3] = {sums[0] / kPixels, sums[1] / kPixels, sums[2] / kPixels};
  long spread = 0;
  for (ARGB c : pixels) {
    const int values[3] = {Red(c), Green(c), Blue(c)};
    for (int ch = 0; ch < 3; ++ch) spread += std::labs(static_cast<long>(static_cast<float>(values[ch]) - means[ch]));
  }
  // The average distance of a channel value from its mean, over three values per pixel. 35 or more
  // earns the full mark, and 17.5 gives 0.5.
  const float contrast = static_cast<float>(spread) * (1.0f / (3 * kPixels));
  contrast_.push_back(contrast >= 35.0f ? 1.0f : contrast / 35.0f);
}

void SmartPic::SetPriorities(const std::vector<Picture>& pictures, IPLAppInfo* app) {
  priorities_.assign(pictures.size(), 0.0f);
  winplat::ComPtr<IPLMediaList> list;
  if (app && FAILED(app->QueryInterface(IID_IPLMediaList, list.PutVoid()))) list.Reset();
  const VideoDataRef video = GetVideoDataPtr(app);
  for (std::size_t j = 0; j < pictures.size(); ++j) {
    const std::int32_t source = pictures[j].source;
    winplat::ComPtr<IPLMediaSource> media;
    winplat::ComPtr<IPLPictureState> state;
    LONG value = 0;
    if (list && SUCCEEDED(list->GetSource(kMediaListVisual, source, media.Put())) && media &&
        SUCCEEDED(media.As(&state)) && state && SUCCEEDED(state->GetState(&value)) && value == kPictureStateWanted)
      priorities_[j] = kForcedPriority;
    if (IVideoData* data = video.Get()) {
      // GetSourceFlag takes no source argument, so the source is selected before it is asked.
      data->SelectSource(source);
      if (data->IsVideo(source) != 1 && data->GetSourceFlag() == 1) priorities_[j] = kForcedPriority;
    }
  }
  if (!priorities_.empty()) {
    // Added rather than assigned: a wanted picture at either end reaches 20000, and so does a lone
    // picture, which is both first and last.
    priorities_.front() += kForcedPriority;
    priorities_.back() += kForcedPriority;
  }
}

std::uint32_t SmartPic::Dissimilarity(std::size_t a, std::size_t b) const {
  std::uint32_t coherent = 0, incoherent = 0;
  for (std::size_t bin = 0; bin < kBins; ++bin) {
    // The counts are unsigned, so the smaller is taken from the larger; a negative difference
    // would wrap around.
    coherent += coherent_[a][bin] > coherent_[b][bin] ? coherent_[a][bin] - coherent_[b][bin]
                                                      : coherent_[b][bin] - coherent_[a][bin];
    incoherent += incoherent_[a][bin] > incoherent_[b][bin] ? incoherent_[a][bin] - incoherent_[b][bin]
                                                            : incoherent_[b][bin] - incoherent_[a][bin];
  }
  // Differences in scattered pixels weigh three times as much as those in even areas.
  return coherent + 3 * incoherent;
}

void SmartPic::Choose(std::vector<std::int32_t>* chosen, int k, const std::vector<Picture>& pictures, IPLAppInfo* app) {
  chosen->clear();
  coherent_.clear();
  incoherent_.clear();
  brightness_.clear();
  contrast_.clear();
  for (const Picture& picture : pictures) Analyse(picture.name);
  SetPriorities(pictures, app);

  const int n = static_cast<int>(pictures.size());
  if (k <= 0) return;
  if (k >= n) {
    for (const Picture& picture : pictures) chosen->push_back(picture.source);
    return;
  }
  std::vector<float> worth(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    // The weaker of the two marks decides, so high contrast can't make up for a dark picture.
    const float quality = std::min(brightness_[static_cast<std::size_t>(j)], contrast_[static_cast<std::size_t>(j)]);
    worth[static_cast<std::size_t>(j)] = 0.3f * quality;
  }
  // score[m][j]: the best selection of m + 1 pictures whose last is picture j.
  std::vector<std::vector<float>> score(static_cast<std::size_t>(k), std::vector<float>(static_cast<std::size_t>(n), 0.0f));
  std::vector<std::vector<int>> back(static_cast<std::size_t>(k), std::vector<int>(static_cast<std::size_t>(n), -1));
  // Each row covers only positions that leave enough pictures before and after. With n = 5 and k =
  // 3, the rows cover 0 to 2, 1 to 3 and 2 to 4.
  for (int j = 0; j <= n - k; ++j)
    score[0][static_cast<std::size_t>(j)] = worth[static_cast<std::size_t>(j)] + priorities_[static_cast<std::size_t>(j)];
  for (int m = 1; m < k; ++m) {
    for (int j = m; j <= n - k + m; ++j) {
      float best = 0.0f;
      int from = -1;
      for (int p = m - 1; p < j; ++p) {
        // Each picture is compared with the one chosen just before it, not with the whole
        // selection. The square root favours even spacing: two gaps of 2 add 2.83, gaps of 1 and 3
        // only 2.73.
        const float value = score[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(p)] +
                            0.5f * static_cast<float>(Dissimilarity(static_cast<std::size_t>(j), static_cast<std::size_t>(p))) +
                            std::sqrt(static_cast<float>(j - p)) + worth[static_cast<std::size_t>(j)] +
                            priorities_[static_cast<std::size_t>(j)];
        // The square root is at least 1 and no other term is negative, so some p always beats the
        // initial 0 and the way back has no holes. Ties keep the earliest p.
        if (value > best) {
          best = value;
          from = p;
        }
      }
      score[static_cast<std::size_t>(m)][static_cast<std::size_t>(j)] = best;
      back[static_cast<std::size_t>(m)][static_cast<std::size_t>(j)] = from;
    }
  }
  const std::vector<float>& last = score[static_cast<std::size_t>(k - 1)];
  // The last of k pictures can't come before index k - 1, so the search starts there; ties keep
  // the earlier picture.
  int pick = k - 1;
  for (int j = k; j < n; ++j)
    if (last[static_cast<std::size_t>(j)] > last[static_cast<std::size_t>(pick)]) pick = j;
  std::vector<int> picks(static_cast<std::size_t>(k));
  picks[static_cast<std::size_t>(k - 1)] = pick;
  // Follows the stored predecessors from the last pick to the first, filling picks from the end,
  // so the sources come out in the order of the list.
  for (int m = k - 2; m >= 0; --m)
    picks[static_cast<std::size_t>(m)] = back[static_cast<std::size_t>(m + 1)][static_cast<std::size_t>(picks[static_cast<std::size_t>(m + 1)])];
  for (int p : picks) chosen->push_back(pictures[static_cast<std::size_t>(p)].source);
}
