// The sample pictures of the demo effects and the two sample inputs, all drawn here from
// formulas: masks, an overlay graphic with its mask and a texture as picture files, and the
// inputs A and B as host frames of any size.
#pragma once

#include <cstdint>
#include <string>

// The picture files, by the names the sample effects use.
inline constexpr const char* kWipeMaskFile = "wipe_mask.pgm";      // diagonal ramp
inline constexpr const char* kRadialMaskFile = "radial_mask.pgm";  // ramp from the centre out
inline constexpr const char* kSpotMaskFile = "spot_mask.pgm";      // a soft disc
inline constexpr const char* kLogoFile = "logo.ppm";               // a coloured star
inline constexpr const char* kLogoMaskFile = "logo_mask.pgm";      // the star's shape
inline constexpr const char* kTextureFile = "texture.ppm";         // tinted bricks
inline constexpr const char* kSamplePictureFiles[] = {kWipeMaskFile, kRadialMaskFile, kSpotMaskFile,
                                                      kLogoFile,     kLogoMaskFile,   kTextureFile};

// The Windows path of an existing file or folder of the file system, as effects and the
// engine's files name it; false when it cannot be shown.
bool SampleWindowsPath(const std::string& fs_path, std::string* out);

// Writes every picture file into the folder (a Windows path of an existing folder): true, or
// false when one cannot be written.
bool SamplePicturesWrite(const std::string& folder);

// Input A (stripes over a colour ramp) and input B (coloured rings) as 32-bit B, G, R, A
// rows, top-down at the pitch.
void SampleFrameA(std::uint8_t* bgra, int width, int height, int pitch);
void SampleFrameB(std::uint8_t* bgra, int width, int height, int pitch);
