// The format table over the still readers and the names the catalogue classifies by.
#include "engine/core/imageio/image_format_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/core/catalogue/image_format_names.h"

namespace {

// The loaders walk the table row by row with the names the catalogue classifies by: every
// extension of a row is known, listed and classed by its row, and only still rows load.
TEST(ImageFormatTable, RowsAndNameTestsAgree) {
  int rows = 0;
  for (const ImageFormatEntry* row = ImageFormatTable; row->info; ++row, ++rows) {
    ASSERT_EQ(row->row, &ImageFormatRows[rows]);
    for (const char* e : row->row->extensions) {
      if (!e) continue;
      for (std::string ext : {std::string(e), [&] {
                                std::string up(e);
                                for (char& ch : up) ch = static_cast<char>(std::toupper(ch));
                                return up;
                              }()}) {
        const std::string name = "C:\\pics\\a." + ext;
        EXPECT_EQ(ImageFormatKnown(name.c_str()), 1) << name;
        EXPECT_EQ(ImageFormatListed(name.c_str()), 1) << name;
        EXPECT_EQ(ImageFormatClass(name.c_str()), (row->row->flags & IMAGE_FORMAT_STILL) ? 1 : 0) << name;
      }
    }
    EXPECT_EQ(row->load == nullptr, !(row->row->flags & IMAGE_FORMAT_STILL)) << row->row->name;
  }
  EXPECT_EQ(rows, kImageFormatRows);
  EXPECT_STREQ(ImageFormatTable[0].row->name, "Jpeg-Image");
  EXPECT_STREQ(ImageFormatTable[6].row->name, "Avi Stream");
  EXPECT_STREQ(ImageFormatTable[8].row->name, "TGA-Image");

  struct Case {
    const char* name;
    int known;
    int cls;
  };
  for (const Case& c : {Case{"a.jpeg.bak", 0, -1}, Case{"C:\\dir.d\\picture", 1, 1}, Case{"picture", 1, 1},
                        Case{"", 0, 0}, Case{"a.AVI", 1, 0}}) {
    EXPECT_EQ(ImageFormatKnown(c.name), c.known) << c.name;
    EXPECT_EQ(ImageFormatListed(c.name), c.known) << c.name;
    EXPECT_EQ(ImageFormatClass(c.name), c.cls) << c.name;
  }
}

}  // namespace
