// Row members of the RGB converters, shared by rgb_convert.cpp and its AVX2 twin. Planes are
// passed in the packed byte order: blue, green, red, then the fourth byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rgb_rows {

// Fourth byte: 255, left as it was, or the alpha plane.
void Pack32OpaqueAvx2(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, const std::uint8_t* a,
                      std::uint8_t* out, std::size_t n);
void Pack32KeepAvx2(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, const std::uint8_t* a,
                    std::uint8_t* out, std::size_t n);
void Pack32AlphaAvx2(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, const std::uint8_t* a,
                     std::uint8_t* out, std::size_t n);
void Pack24Avx2(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, std::uint8_t* out, std::size_t n);
// a is none when the fourth byte is ignored.
void Unpack32Avx2(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::uint8_t* a,
                  std::size_t n);
void Unpack24Avx2(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::size_t n);

}  // namespace rgb_rows
