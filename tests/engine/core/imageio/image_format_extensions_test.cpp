// A format's extensions stand in three places: the format table, the catalogue's alternative
// extensions and the picture chooser's "All graphics" filter. The last two are texts of their
// own, in their own order; they must agree with the table: the catalogue tries every extension
// of a format the engine reads (a movie is named by its main extension there, so the movie
// row's others are not asked of it), the chooser shows every extension of the table, and
// neither names one the table does not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/imageio/image_format_table.h"
#include "engine/editor/file_requests.h"
#include "engine/editor/preview_control.h"
#include "engine/store/editor_context.h"
#include "platform/ui/ui_test_support.h"

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct TableExtension {
  std::string extension;
  const char* format;  // the row's name
  bool read;           // the row has a loader
};

std::vector<TableExtension> TableExtensions() {
  std::vector<TableExtension> all;
  for (const ImageFormatEntry* row = ImageFormatTable; row->info; ++row) {
    for (const char* extension : row->row->extensions)
      if (extension) all.push_back({Lower(extension), row->row->name, row->load != nullptr});
  }
  return all;
}

// Where a place disagrees with the table: the extensions it must hold (every row's, or the
// rows' with a loader only) that it lacks, and those it names that no row holds.
std::vector<std::string> Disagreements(const std::string& place, const std::vector<std::string>& names,
                                       bool read_only) {
  const std::vector<TableExtension> table = TableExtensions();
  std::vector<std::string> found;
  for (const TableExtension& t : table) {
    if ((t.read || !read_only) && std::find(names.begin(), names.end(), t.extension) == names.end())
      found.push_back("extension " + t.extension + " of " + t.format + " is missing from " + place);
  }
  for (const std::string& name : names) {
    const auto known = [&](const TableExtension& t) { return t.extension == name; };
    if (std::find_if(table.begin(), table.end(), known) == table.end())
      found.push_back(place + " names extension " + name + ", which no row of the format table holds");
  }
  return found;
}

TEST(ImageFormatExtensions, TheCatalogueTriesEveryExtensionOfAReadFormat) {
  std::vector<std::string> names;
  for (const char* extension : CatalogueAlternativeExtensions()) names.push_back(Lower(extension));
  ASSERT_FALSE(names.empty());
  for (const std::string& wrong :
       Disagreements("the catalogue's alternative extensions (engine/core/catalogue/catalogue_entry.cpp)", names, true))
    ADD_FAILURE() << wrong;
}

class PictureChooser : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    context_ = EditorContextCreate();
    ASSERT_NE(context_, nullptr);
    WinViewRegisterClass();
  }
  void TearDown() override {
    UiTest::TearDown();
    WinViewUnregisterClass();
    EditorContextFree(context_);
  }
  EditorContext* context_ = nullptr;
};

TEST_F(PictureChooser, AllGraphicsShowsEveryExtensionOfTheTable) {
  std::optional<std::string> pattern;
  winplat::ui::script::OpenFile([&](winplat::ui::FileDialogView& view) -> std::optional<std::string> {
    for (const auto& [name, filter] : view.filters)
      if (name == "All graphics") pattern = filter;
    return std::nullopt;
  });
  FileRequest request{"Graphic", nullptr, nullptr, 0, FILE_REQUEST_PICTURE_COLOUR, nullptr};
  EXPECT_EQ(SelectGraphicsFile(context_, &request), 0);
  ASSERT_TRUE(pattern) << "the picture chooser has no filter named All graphics";

  const std::string place = "the file chooser's All graphics filter (engine/editor/file_dialogs.cpp)";
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= pattern->size()) {
    const std::size_t end = std::min(pattern->find(';', start), pattern->size());
    const std::string item = pattern->substr(start, end - start);
    if (item.rfind("*.", 0) == 0) {
      names.push_back(Lower(item.substr(2)));
    } else {
      ADD_FAILURE() << place << " holds " << item << ", which is no pattern of an extension";
    }
    start = end + 1;
  }
  for (const std::string& wrong : Disagreements(place, names, false)) ADD_FAILURE() << wrong;
}

}  // namespace
