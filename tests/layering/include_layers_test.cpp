// The layers look one way: every include of a project header in the shipped sources and the
// tools is judged against the table of what each folder may include. Project headers are the
// quoted includes, and the bracketed ones that name a folder of the tree.
//
// The shipped layers (platform, engine, transition, style) are governed whole. The tools are
// hosts over all of them and may include any of it, but nothing of the tests, benchmarks or
// fuzzers. Tests, benchmarks and fuzzers are not governed: they reach inside the modules they
// drive on purpose, and nothing includes them but themselves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the files under a folder may include: folders (ending in '/') or single headers. The
// longest folder that holds a file decides for it; an entry of a layer's own top folder
// stands for the folders that the finer entries do not name.
struct Rule {
  std::string folder;
  std::vector<std::string> may_include;
};

const std::string kExports = "engine/interface/orv_exports.h";

// The engine core's areas, each on those before it: the foundation; the catalogue, the
// effect settings (whose binary form names picture sources by their catalogue names) and the
// kernels; image files, render programs and video files; the renderer.
const std::vector<Rule>& Rules() {
  static const std::vector<Rule> rules = {
      {"platform/", {"platform/"}},
      {"platform/win/", {"platform/win/"}},
      {"platform/com/", {"platform/win/", "platform/com/"}},
      {"platform/ui/", {"platform/win/", "platform/com/", "platform/ui/"}},
      {"platform/media/", {"platform/win/", "platform/media/"}},
      {"platform/xml/", {"platform/win/", "platform/xml/"}},
      {"platform/picture/", {"platform/win/", "platform/picture/"}},
      {"platform/des/", {"platform/win/", "platform/com/", "platform/ui/", "platform/media/", "platform/des/"}},
      {"platform/dxt/", {"platform/win/", "platform/com/", "platform/ui/", "platform/dxt/"}},

      {"engine/", {"platform/", "engine/"}},
      {"engine/core/", {"platform/", "engine/core/"}},
      {"engine/core/foundation/", {"platform/", "engine/core/foundation/"}},
      {"engine/core/catalogue/", {"platform/", "engine/core/foundation/", "engine/core/catalogue/"}},
      {"engine/core/settings/",
       {"platform/", "engine/core/foundation/", "engine/core/catalogue/", "engine/core/settings/"}},
      {"engine/core/kernels/", {"platform/", "engine/core/foundation/", "engine/core/kernels/"}},
      {"engine/core/imageio/",
       {"platform/", "engine/core/foundation/", "engine/core/catalogue/", "engine/core/settings/",
        "engine/core/kernels/", "engine/core/imageio/"}},
      {"engine/core/programs/",
       {"platform/", "engine/core/foundation/", "engine/core/catalogue/", "engine/core/settings/",
        "engine/core/kernels/", "engine/core/programs/"}},
      {"engine/core/video/",
       {"platform/", "engine/core/foundation/", "engine/core/catalogue/", "engine/core/settings/",
        "engine/core/kernels/", "engine/core/video/"}},
      {"engine/store/", {"platform/", "engine/core/", "engine/store/"}},
      {"engine/editor/", {"platform/", "engine/core/", "engine/store/", "engine/editor/"}},
      {"engine/picture/", {"platform/", "engine/core/", "engine/picture/"}},

      {"transition/", {"platform/", kExports, "transition/"}},

      {"style/", {"platform/", kExports, "style/"}},
      {"style/timeline/", {"platform/", kExports, "style/timeline/"}},
      {"style/construction/", {"platform/", kExports, "style/timeline/", "style/construction/"}},
      {"style/definitions/",
       {"platform/", kExports, "style/timeline/", "style/construction/", "style/definitions/"}},
      // The test host stands in for a host application: it may use the style's interfaces,
      // but no style folder may use it.
      {"style/testing/", {"platform/", kExports, "style/timeline/", "style/construction/", "style/testing/"}},

      {"tools/", {"platform/", "engine/", "transition/", "style/", "tools/"}},
  };
  return rules;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

const Rule* RuleFor(const std::string& file) {
  const Rule* best = nullptr;
  for (const Rule& rule : Rules()) {
    if (StartsWith(file, rule.folder) && (!best || rule.folder.size() > best->folder.size())) best = &rule;
  }
  return best;
}

// Why file may not include header (both named from the project root), or nothing when it may.
std::optional<std::string> EdgeAgainstLayers(const std::string& file, const std::string& header) {
  const Rule* rule = RuleFor(file);
  if (!rule) return std::nullopt;
  for (const std::string& allowed : rule->may_include) {
    if (allowed.back() == '/' ? StartsWith(header, allowed) : header == allowed) return std::nullopt;
  }
  std::string why = rule->folder + " may include only";
  for (const std::string& allowed : rule->may_include) why += " " + allowed;
  return why;
}

// The header an include names, from the project root: a name beside the including file when
// there is one (or when the name has no folder, as generated headers have), else the name
// itself.
std::string Resolve(const fs::path& root, const std::string& file, const std::string& name) {
  const fs::path beside = fs::path(file).parent_path() / name;
  const bool is_beside = name.find('/') == std::string::npos || fs::exists(root / beside);
  return is_beside ? beside.lexically_normal().generic_string() : name;
}

struct Include {
  std::string file;
  int line;
  std::string header;
};

std::vector<Include> IncludesUnder(const fs::path& root, const std::string& folder) {
  static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  static const std::regex bracketed(
      R"re(^\s*#\s*include\s*<((platform|engine|transition|style|tools|tests|bench|fuzz)/[^>]+)>)re");
  static const std::vector<std::string> kSourceKinds = {".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".l", ".y"};
  std::vector<Include> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string kind = entry.path().extension().string();
    if (std::find(kSourceKinds.begin(), kSourceKinds.end(), kind) == kSourceKinds.end()) continue;
    const std::string file = fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch match;
      if (std::regex_search(text, match, quoted)) {
        found.push_back({file, line, Resolve(root, file, match[1].str())});
      } else if (std::regex_search(text, match, bracketed)) {
        found.push_back({file, line, match[1].str()});
      }
    }
  }
  return found;
}

TEST(Layering, TheRulesJudgeEdgesByTheFoldersOnBothEnds) {
  struct Case {
    const char* file;
    const char* header;
    bool allowed;
  };
  const Case cases[] = {
      {"platform/picture/gdiplus.cpp", "engine/core/imageio/image_format_table.h", false},
      {"platform/com/property_page.h", "platform/ui/ui_types.h", false},
      {"platform/com/runtime.cpp", "platform/dxt/surface_factory.h", false},
      {"platform/dxt/transform.h", "platform/com/unknown.h", true},
      {"platform/new_area/x.cpp", "platform/win/files.h", true},
      {"platform/new_area/x.cpp", "style/timeline/units.h", false},
      {"engine/core/render/stage_chain.cpp", "engine/core/programs/render_program.h", true},
      {"engine/core/programs/render_cache.cpp", "engine/core/imageio/image_read.h", false},
      {"engine/core/kernels/scale.cpp", "engine/core/settings/fx_settings.h", false},
      {"engine/core/render/fast_pass.cpp", "engine/interface/host_frame.h", false},
      {"engine/store/fx_tree.cpp", "engine/editor/editor_session.h", false},
      {"engine/interface/render_exports.cpp", "engine/editor/editor_session.h", true},
      {"engine/interface/render_exports.cpp", "transition/orvalis_ids.h", false},
      {"transition/dxt_orvalis.h", "engine/interface/orv_exports.h", true},
      {"transition/dxt_orvalis.h", "engine/interface/host_frame.h", false},
      {"style/construction/smart_pic.h", "platform/picture/gdiplus.h", true},
      {"style/construction/smart_pic.cpp", "engine/core/imageio/image_read.h", false},
      {"style/construction/compositor.cpp", "style/testing/test_host.h", false},
      {"style/testing/test_host.cpp", "style/construction/host_com_interfaces.h", true},
      {"tools/orv-render/orv_render.cpp", "engine/core/render/stage_chain.h", true},
      {"tools/orv-render/orv_render.cpp", "tests/baseline.h", false},
      {"tests/engine/core/render/x_test.cpp", "tests/baseline.h", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!EdgeAgainstLayers(c.file, c.header).has_value(), c.allowed) << c.file << " -> " << c.header;
  }
}

TEST(Layering, TheReaderTakesProjectIncludesAndNamesThemFromTheRoot) {
  const fs::path root = fs::temp_directory_path() / ("orv-layering-" + std::to_string(::getpid()));
  fs::create_directories(root / "platform/area");
  std::ofstream(root / "platform/area/x.cpp") << "#include \"platform/area/x.h\"\n"
                                                 "#  include <engine/core/y.h>\n"
                                                 "#include <vector>\n"
                                                 "#include \"generated.hpp\"\n"
                                                 "// #include \"engine/z.h\"\n";
  const std::vector<Include> found = IncludesUnder(root, "platform");
  fs::remove_all(root);
  ASSERT_EQ(found.size(), 3u);
  const std::pair<int, std::string> want[] = {
      {1, "platform/area/x.h"}, {2, "engine/core/y.h"}, {4, "platform/area/generated.hpp"}};
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].file, "platform/area/x.cpp");
    EXPECT_EQ(found[i].line, want[i].first);
    EXPECT_EQ(found[i].header, want[i].second);
  }
}

TEST(Layering, EveryIncludeOfTheTreeKeepsTheLayers) {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "ORV_SOURCE_DIR names the tree to read";
  const fs::path root(source);
  for (const char* folder : {"platform", "engine", "transition", "style", "tools"}) {
    const std::vector<Include> includes = IncludesUnder(root, folder);
    // An empty folder would let every rule pass unseen.
    EXPECT_FALSE(includes.empty()) << "no include read under " << folder;
    for (const Include& include : includes) {
      if (const auto why = EdgeAgainstLayers(include.file, include.header)) {
        ADD_FAILURE() << include.file << ":" << include.line << ": includes " << include.header << ": " << *why;
      }
    }
  }
}

}  // namespace
