// Pictures on the process heap.
#include "engine/core/kernels/heap_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "engine/core/kernels/picture.h"

namespace {

// Checks that a heap picture carries exactly the planes asked for, and that a size out of range
// yields null instead of a picture.
TEST(HeapPicture, PlanesAsAskedOrNothing) {
  Picture* all = HeapPictureNewRgba(7, 3);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->kind, PICTURE_PLANES);
  EXPECT_EQ(all->release, nullptr);
  for (std::uint8_t* plane : all->planes) {
    ASSERT_NE(plane, nullptr);
    std::memset(plane, 1, 21);  // every plane holds width x height bytes
  }
  HeapPictureFree(all);

  // Leaving planes out is no failure: the picture is still made, with null in the slots not asked
  // for.
  Picture* some = HeapPictureNew(5, 5, 1, 0, 1, 0);
  ASSERT_NE(some, nullptr);
  EXPECT_EQ(some->planes[PLANE_INDEX_RED] != nullptr, true);
  EXPECT_EQ(some->planes[PLANE_INDEX_GREEN], nullptr);
  EXPECT_EQ(some->planes[PLANE_INDEX_BLUE] != nullptr, true);
  EXPECT_EQ(some->planes[PLANE_INDEX_ALPHA], nullptr);
  HeapPictureFree(some);
  // Freeing null has to be accepted without a crash.
  HeapPictureFree(nullptr);

  // Each pair has one bad side and one valid side, so a rejection can only come from the zero, the
  // negative or the one past the limit.
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, -1}, std::pair{kPictureMaxSide + 1, 1}})
    EXPECT_EQ(HeapPictureNewRgba(w, h), nullptr) << w << " x " << h;
}

}  // namespace
