// The layers look one way: every include of a project header in the shipped sources and the
// tools is judged against the table of what each folder may include. Project headers are the
// quoted includes, and the bracketed ones that name a folder of the tree.
//
// An include that names its header through a macro is refused, wherever the macro is
// defined: the definition may sit in another header, on the compiler's command line or be
// pasted together from pieces, and a reader that follows some of these would let the others
// through unseen. The only exceptions are the macros by which an outside library names its
// own headers (kOutsideHeaderMacros), which the tree must never define itself.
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

// The engine core's areas: the foundation; on it the catalogue and the kernels, neither on
// the other; the effect settings on the catalogue (their binary form names picture sources by
// their catalogue names) but not on the kernels; image files, render programs and video files
// on all of those, none on another; the renderer on top.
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

// The macros by which FreeType names its headers; its ft2build.h defines them.
const std::vector<std::string> kOutsideHeaderMacros = {"FT_FREETYPE_H", "FT_OUTLINE_H", "FT_TRUETYPE_TABLES_H"};

bool IsOutsideHeaderMacro(const std::string& name) {
  return std::find(kOutsideHeaderMacros.begin(), kOutsideHeaderMacros.end(), name) != kOutsideHeaderMacros.end();
}

// A directive of a file: an include of a project header (header, from the root), an include
// that names its header neither in quotes nor in brackets (unread: what follows the
// directive), or a definition of one of kOutsideHeaderMacros (defines: the macro's name).
struct Directive {
  std::string file;
  int line;
  std::string header;
  std::string unread;
  std::string defines;
};

std::vector<Directive> DirectivesUnder(const fs::path& root, const std::string& folder) {
  // '%:' is the digraph of '#'; include_next and import include as well.
  static const std::regex directive(R"re(^\s*(?:#|%:)\s*(include_next|include|import|define)\b\s*(.*?)\s*$)re");
  static const std::regex quoted(R"re(^"([^"]+)")re");
  static const std::regex bracketed(R"re(^<([^>]+)>)re");
  static const std::regex project(R"re(^(platform|engine|transition|style|tools|tests|bench|fuzz)/)re");
  static const std::regex macro_name(R"re(^\w+)re");
  static const std::regex bare_macro(R"re(^(\w+)\s*(//.*)?$)re");
  static const std::vector<std::string> kSourceKinds = {".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".l", ".y"};
  std::vector<Directive> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string kind = entry.path().extension().string();
    if (std::find(kSourceKinds.begin(), kSourceKinds.end(), kind) == kSourceKinds.end()) continue;
    const std::string file = fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch match;
      if (!std::regex_search(text, match, directive)) continue;
      const std::string operand = match[2].str();
      std::smatch name;
      if (match[1] == "define") {
        if (std::regex_search(operand, name, macro_name) && IsOutsideHeaderMacro(name[0].str()))
          found.push_back({file, line, "", "", name[0].str()});
      } else if (std::regex_search(operand, name, quoted)) {
        found.push_back({file, line, Resolve(root, file, name[1].str()), "", ""});
      } else if (std::regex_search(operand, name, bracketed)) {
        if (std::regex_search(name[1].str(), project)) found.push_back({file, line, name[1].str(), "", ""});
      } else {
        // A macro's name alone (a comment may follow it), else the whole operand.
        const bool bare = std::regex_search(operand, name, bare_macro);
        found.push_back({file, line, "", bare ? name[1].str() : operand.empty() ? "nothing" : operand, ""});
      }
    }
  }
  return found;
}

// Why a directive may not stand, or nothing when it may.
std::optional<std::string> Refusal(const Directive& include) {
  if (!include.defines.empty())
    return "defines " + include.defines + ", which the test takes for an outside library's name of its header";
  if (!include.unread.empty()) {
    if (IsOutsideHeaderMacro(include.unread)) return std::nullopt;
    return "includes " + include.unread + ", which names no header in quotes or brackets: name it so";
  }
  if (const auto why = EdgeAgainstLayers(include.file, include.header))
    return "includes " + include.header + ": " + *why;
  return std::nullopt;
}

// Every refusal under a folder of the tree at root, as "file:line: why"; *read counts the
// directives read.
std::vector<std::string> RefusalsUnder(const fs::path& root, const std::string& folder, std::size_t* read) {
  const std::vector<Directive> includes = DirectivesUnder(root, folder);
  *read = includes.size();
  std::vector<std::string> refusals;
  for (const Directive& include : includes) {
    if (const auto why = Refusal(include))
      refusals.push_back(include.file + ":" + std::to_string(include.line) + ": " + *why);
  }
  return refusals;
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

// A scratch tree of one file, removed again when the test ends.
class ScratchTree {
 public:
  ScratchTree(const std::string& file, const std::string& text)
      : root_(fs::temp_directory_path() / ("orv-layering-" + std::to_string(::getpid()))) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }
  ~ScratchTree() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(Layering, TheReaderTakesProjectIncludesAndNamesThemFromTheRoot) {
  const ScratchTree tree("platform/area/x.cpp",
                         "#include \"platform/area/x.h\"\n"
                         "#  include <engine/core/y.h>\n"
                         "#include <vector>\n"
                         "#include \"generated.hpp\"\n"
                         "// #include \"engine/z.h\"\n"
                         "%:include \"engine/digraph.h\"\n"
                         "#include_next <engine/next.h>\n"
                         "#include ORV_UP  // a macro\n"
                         "#include MAKE(engine/core/render/stage_chain.h)\n"
                         "#define FT_OUTLINE_H \"engine/core/render/stage_chain.h\"\n"
                         "#define ORV_UP \"engine/core/render/stage_chain.h\"\n");
  const std::vector<Directive> found = DirectivesUnder(tree.root(), "platform");
  struct Want {
    int line;
    const char* header;
    const char* unread;
    const char* defines;
  };
  const Want want[] = {{1, "platform/area/x.h", "", ""},
                       {2, "engine/core/y.h", "", ""},
                       {4, "platform/area/generated.hpp", "", ""},
                       {6, "engine/digraph.h", "", ""},
                       {7, "engine/next.h", "", ""},
                       {8, "", "ORV_UP", ""},
                       {9, "", "MAKE(engine/core/render/stage_chain.h)", ""},
                       {10, "", "", "FT_OUTLINE_H"}};
  ASSERT_EQ(found.size(), std::size(want));
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].file, "platform/area/x.cpp");
    EXPECT_EQ(found[i].line, want[i].line);
    EXPECT_EQ(found[i].header, want[i].header);
    EXPECT_EQ(found[i].unread, want[i].unread);
    EXPECT_EQ(found[i].defines, want[i].defines);
  }
}

// An include through a macro is refused whatever the macro names; only an outside library's
// names of its own headers pass, and only while the tree does not define them.
TEST(Layering, AnIncludeThroughAMacroIsRefused) {
  struct Case {
    const char* text;
    const char* refusal;  // the one refusal, or "" for none
  };
  const Case cases[] = {
      {"#define ORV_UP \"render/stage_chain.h\"\n#include ORV_UP\n",
       "engine/core/kernels/x.cpp:2: includes ORV_UP, which names no header in quotes or brackets: name it so"},
      {"#define ORV_SAME \"engine/core/kernels/picture.h\"\n#include ORV_SAME\n",
       "engine/core/kernels/x.cpp:2: includes ORV_SAME, which names no header in quotes or brackets: name it so"},
      {"#include \\\n\"engine/core/render/stage_chain.h\"\n",
       "engine/core/kernels/x.cpp:1: includes \\, which names no header in quotes or brackets: name it so"},
      {"#include <ft2build.h>\n#include FT_FREETYPE_H\n", ""},
      {"#define FT_FREETYPE_H \"engine/core/render/stage_chain.h\"\n#include FT_FREETYPE_H\n",
       "engine/core/kernels/x.cpp:1: defines FT_FREETYPE_H, which the test takes for an outside library's name of "
       "its header"},
      {"#include \"engine/core/render/stage_chain.h\"\n",
       "engine/core/kernels/x.cpp:1: includes engine/core/render/stage_chain.h: engine/core/kernels/ may include only "
       "platform/ engine/core/foundation/ engine/core/kernels/"},
  };
  for (const Case& c : cases) {
    const ScratchTree tree("engine/core/kernels/x.cpp", c.text);
    std::size_t read = 0;
    const std::vector<std::string> refusals = RefusalsUnder(tree.root(), "engine", &read);
    EXPECT_EQ(refusals, c.refusal[0] ? std::vector<std::string>{c.refusal} : std::vector<std::string>{}) << c.text;
  }
}

TEST(Layering, EveryIncludeOfTheTreeKeepsTheLayers) {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "ORV_SOURCE_DIR names the tree to read";
  for (const char* folder : {"platform", "engine", "transition", "style", "tools"}) {
    std::size_t read = 0;
    for (const std::string& refusal : RefusalsUnder(source, folder, &read)) ADD_FAILURE() << refusal;
    // An empty folder would let every rule pass unseen.
    EXPECT_NE(read, 0u) << "no include read under " << folder;
  }
}

}  // namespace
