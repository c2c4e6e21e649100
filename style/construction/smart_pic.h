// Which pictures to show when there are more pictures than picture cuts: the chosen pictures
// keep their order, are well exposed, differ from their neighbours in the selection and are
// spread over the collection. Pictures the host marks for use, and the first and the last
// picture, are always chosen when possible.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture/gdiplus.h"
#include "style/construction/host_com_interfaces.h"

class SmartPic {
 public:
  struct Picture {
    // The file's Windows path, in the ANSI code page.
    std::string name;
    // Its source index in the video data.
    std::int32_t source;
  };

  // Thumbnails are read at this size.
  static constexpr int kThumbWidth = 40;
  static constexpr int kThumbHeight = 30;
  static constexpr int kBins = 64;

  // Starts the picture library for the life of the object.
  SmartPic();
  virtual ~SmartPic();
  SmartPic(const SmartPic&) = delete;
  SmartPic& operator=(const SmartPic&) = delete;

  // Exactly k source indices, in the pictures' order; all of them when k is not below their
  // number, none when k is not positive.
  void Choose(std::vector<std::int32_t>* chosen, int k, const std::vector<Picture>& pictures, IPLAppInfo* app);

  // What the last choice measured of picture j: brightness and contrast scores in 0..1,
  // priority, and the colour-coherence histograms.
  float Brightness(std::size_t j) const { return brightness_[j]; }
  float Contrast(std::size_t j) const { return contrast_[j]; }
  float Priority(std::size_t j) const { return priorities_[j]; }
  const std::array<std::uint32_t, kBins>& Coherent(std::size_t j) const { return coherent_[j]; }
  const std::array<std::uint32_t, kBins>& Incoherent(std::size_t j) const { return incoherent_[j]; }

 private:
  void Analyse(const std::string& name);
  void SetPriorities(const std::vector<Picture>& pictures, IPLAppInfo* app);
  // Sum of the coherent bins' differences plus three times the incoherent bins'.
  std::uint32_t Dissimilarity(std::size_t a, std::size_t b) const;

  ULONG_PTR token_ = 0;
  std::unique_ptr<Gdiplus::GdiplusStartupInput> input_;
  std::vector<std::array<std::uint32_t, kBins>> coherent_;
  std::vector<std::array<std::uint32_t, kBins>> incoherent_;
  std::vector<float> brightness_;
  std::vector<float> contrast_;
  std::vector<float> priorities_;
};
