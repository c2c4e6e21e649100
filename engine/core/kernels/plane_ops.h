// Operations on whole planes of bytes: rows of width bytes at a given stride.
#pragma once

#include <cstdint>

// Copies width x height bytes; one block move when both strides equal the width.
void PlaneCopy(std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
               std::int32_t width, std::int32_t height);
// dst = the smaller of dst and src, byte by byte (unsigned).
void PlaneMin(std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
              std::int32_t width, std::int32_t height);
// dst = the larger of dst and src, byte by byte (unsigned).
void PlaneMax(std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
              std::int32_t width, std::int32_t height);
// dst = table[src]; dst and src may be the same plane.
void PlaneMap(std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
              std::int32_t width, std::int32_t height, const std::uint8_t* table);
