#include "engine/core/yuv_convert_rows.h"

namespace yuv_rows {

void EncodeYuy2Avx2(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                    std::size_t pairs) {
  EncodeRow<Vec256, false>(r, g, b, out, pairs);
}
void EncodeUyvyAvx2(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                    std::size_t pairs) {
  EncodeRow<Vec256, true>(r, g, b, out, pairs);
}
void DecodeYuy2Avx2(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::size_t pairs) {
  DecodeRow<Vec256, false>(in, r, g, b, pairs);
}
void DecodeUyvyAvx2(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::size_t pairs) {
  DecodeRow<Vec256, true>(in, r, g, b, pairs);
}

}  // namespace yuv_rows
