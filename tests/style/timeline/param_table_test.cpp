/*
 * Covers two pieces of data behind effect parameters: a table of typed columns with timed rows,
 * and a map from an input range to an output range that can be scaled to the frame size. A table
 * fixes its column letters at construction, and each added row sorts its arguments into one list
 * per value type by those letters. A map is initialised once, copied, and the copy scaled for a
 * given frame before values go through it.
 */
#include "style/timeline/param_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(ParamTables, ColumnsFromPairsOrOfOneType) {
  // A name first means name and letter pairs, a letter first means one type for the names that
  // follow. Both lists end at nullptr, so the two arguments after it are never read.
  const ParamTable pairs("P", 'l', "Q", 'x', "R", 'd', nullptr, "ignored", 'f');
  EXPECT_EQ(pairs.types, "lxd");
  EXPECT_EQ(pairs.names, (std::vector<std::string>{"P", "Q", "R"}));
  const ParamTable floats('f', "AnchorX", "AnchorY", "ScaleX", "ScaleY", nullptr);
  EXPECT_EQ(floats.types, "ffff");
  EXPECT_EQ(floats.names.back(), "ScaleY");
  EXPECT_TRUE(ParamTable().types.empty());
  EXPECT_TRUE(ParamTable('f', nullptr).names.empty());
  EXPECT_EQ(floats.times_in_seconds, 0);
}

TEST(ParamTables, RowsFileTheirValuesByColumnType) {
  ParamTable table("P", 'l', "Q", 'x', "R", 'd', "T", 's', "W", 'S', "F", 'f', nullptr);
  // Column Q has the letter 'x', which takes no argument, so 2.5 goes to R. T and W share the
  // texts list in column order although one is narrow and the other wide.
  table.AddKey(0.0f, 7, 2.5, "Caf\xe9", u"\u4e2d", 0.1);
  table.AddInterpolatedKey(0.5f, 8.9, 3, std::string("x"), std::u16string(u"y"));  // F is missing
  ASSERT_EQ(table.rows.size(), 2u);
  const ParamRow& first = table.rows[0];
  EXPECT_EQ(first.interpolate, 0);
  EXPECT_EQ(first.longs, std::vector<LONG>{7});
  EXPECT_EQ(first.doubles, std::vector<double>{2.5}) << "the column of another letter takes no value";
  EXPECT_EQ(first.texts, (std::vector<std::u16string>{u"Caf\u00e9", u"\u4e2d"}));
  EXPECT_EQ(first.floats, std::vector<float>{0.1f}) << "doubles kept as floats";
  const ParamRow& second = table.rows[1];
  EXPECT_EQ(second.time, 0.5f);
  EXPECT_EQ(second.interpolate, 1);
  // 8.9 is cut to 8, not rounded. The missing F still adds a 0 to floats, so later positions in
  // the list keep their column.
  EXPECT_EQ(second.longs, std::vector<LONG>{8});
  EXPECT_EQ(second.doubles, std::vector<double>{3.0});
  EXPECT_EQ(second.floats, std::vector<float>{0.0f});

  // Values of the wrong kind: a text for a number is 0, a number for a text is empty.
  ParamTable mixed("N", 'l', "T", 's', nullptr);
  mixed.AddKey(1.0f, "12", 12);
  EXPECT_EQ(mixed.rows[0].longs, std::vector<LONG>{0});
  EXPECT_EQ(mixed.rows[0].texts, std::vector<std::u16string>{u""});
  // A number too large for a LONG becomes 0 and is not held at the limit.
  mixed.AddKey(1.0f, 1e12, "t");
  EXPECT_EQ(mixed.rows[1].longs, std::vector<LONG>{0}) << "beyond 32 bits";
}

TEST(ParamTables, CopiesAreIndependent) {
  ParamTable table('f', "Intensity", nullptr);
  table.AddKey(0.0f, 0.9);
  table.AddInterpolatedKey(0.5f, 0.1);
  table.AddInterpolatedKey(1.0f, 0.9);
  ParamTable copy = table;
  copy.AddKey(2.0f, 0.0);
  copy.rows[0].floats[0] = 0.3f;
  copy.times_in_seconds = 1;
  EXPECT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].floats[0], 0.9f);
  EXPECT_EQ(table.times_in_seconds, 0);
  // Assignment replaces the three rows with the four of the copy.
  table = copy;
  EXPECT_EQ(table.rows.size(), 4u);
}

TEST(ValueMaps, KindsRangesAndFrameScaling) {
  struct Case {
    std::int32_t kind;
    double in_low, in_high, out_low, out_high;
    std::int32_t width, height;
    double value;
    double mapped;
    bool active;
  };
  // The square root of 640 x 480 = 307200 is about 554.26, so half of it is about 277.13.
  const double root = std::sqrt(640.0 * 480.0);
  const Case cases[] = {
      {ValueMap::kNone, 0, 0, 0, 0, 720, 576, 0.37, 0.37, false},
      {ValueMap::kLinear, 0, 1, 10, 20, 720, 576, 0.5, 15.0, false},
      {ValueMap::kWidth, 0, 1, 0, 1, 720, 576, 0.25, 180.0, true},
      {ValueMap::kHeight, 0, 1, 0, 1, 720, 576, 0.5, 288.0, true},
      {ValueMap::kSize, 0, 1, 0, 1, 640, 480, 0.5, 0.5 * root, true},  // 277 when written
      {ValueMap::kLinear, 2, 4, 0, -1, 720, 576, 5.0, -1.5, false},
      {ValueMap::kWidth, 1, 1, 0.25, 1, 400, 300, 0.7, 100.0, true},  // an empty input range
  };
  // A value is placed by its share of the input range and is not held inside it: 5 in 2..4 lies at
  // 1.5, which on 0..-1 gives -1.5. An empty input range gives the low output, 0.25 x 400 = 100,
  // with no division by zero.
  for (const Case& c : cases) {
    ValueMap map;
    map.Init(c.kind, c.in_low, c.in_high, c.out_low, c.out_high);
    ValueMap scaled = map;
    scaled.ScaleOutput(c.width, c.height, c.kind == ValueMap::kSize ? root : std::sqrt(double(c.width) * c.height));
    EXPECT_DOUBLE_EQ(scaled.Map(c.value), c.mapped) << c.kind;
    EXPECT_EQ(scaled.IsActive(), c.active) << c.kind;
    EXPECT_EQ(map.out_high, c.out_high) << "scaling works on a copy";
  }
  ValueMap size;
  size.Init(ValueMap::kSize, 0, 1, 0, 1);
  size.ScaleOutput(640, 480, root);
  EXPECT_EQ(static_cast<LONG>(size.Map(0.5)), 277);
  EXPECT_FALSE(ValueMap().IsActive());
}

}  // namespace
