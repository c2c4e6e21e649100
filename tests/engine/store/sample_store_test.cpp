// The sample effect store in data/store, read the way the engine's store loader reads a
// folder (every file in it into one tree, without an editor context): each file one package
// of one group, the effect paths the style modules name, every effect resolved and rendered
// between synthetic inputs with every picture it names found, every feature of the settings
// shown somewhere, and every effect kept in the form the editor would keep it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/render/render_fixture.h"
#include "engine/core/video/movie_drivers.h"
#include "engine/store/editor_context.h"
#include "engine/store/package_table.h"
#include "platform/win/path_map.h"
#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;

// The path is made absolute and its "." and ".." parts are removed by text alone, without
// following links, so the search path and the names in failure messages do not depend on the
// working folder.
std::string StoreFolder() { return fs::absolute(SourceDir() + "/data/store").lexically_normal().string(); }

// The Windows path of a file-system path, as hosts and registry values name it.
std::string WinPath(const std::string& fs_path) {
  // A path that has no Windows form gives an empty string, whatever the failed call left in win.
  std::string win;
  return winplat::WindowsPathOf(fs_path, &win) ? win : std::string();
}

// The files of the store folder in directory order, the order the store loader reads them.
std::vector<std::string> StoreFiles() {
  std::vector<std::string> files;
  // Subfolders are skipped together with what they hold. The order of a directory iterator is
  // unspecified, so no test may count on one file coming before another.
  for (const auto& e : fs::directory_iterator(StoreFolder()))
    if (e.is_regular_file()) files.push_back(e.path().string());
  return files;
}

// A missing label reads as an empty string, so callers can compare, join and print it without a
// null check, and a node without a name shows up as an empty one.
std::string Label(const FxNode* node) {
  const char* label = node->texts[FX_LANG_ENG].label;
  return label ? label : std::string();
}

// The node's path of slot-0 labels below the root, '/'-separated.
std::string PathOf(const FxNode* node) {
  std::string path;
  // The walk goes upwards and puts each label in front: "sparkle", then "small/sparkle", up to
  // "overlays/stars/small/sparkle". It ends at the node without a parent, so the root's own label
  // is left out, and the root or a null node gives an empty path.
  for (; node && node->parent; node = node->parent) path = Label(node) + (path.empty() ? "" : "/" + path);
  return path;
}

// The list is taken in the iterator's order. Its pointers belong to the tree and are valid no
// longer than the tree is.
std::vector<FxNode*> AllNodes(FxTree* tree) {
  std::vector<FxNode*> nodes;
  FxTreeIter iter;
  FxTreeIterInit(&iter);
  FxTreeIterSetTree(&iter, tree);
  while (FxNode* node = FxTreeIterNext(&iter)) nodes.push_back(node);
  return nodes;
}

// Groups are dropped here. As with AllNodes, the tree keeps ownership of what is returned.
std::vector<FxNode*> Effects(FxTree* tree) {
  std::vector<FxNode*> effects;
  for (FxNode* node : AllNodes(tree))
    if (node->kind == FX_NODE_EFFECT) effects.push_back(node);
  return effects;
}

// The store as the engine's loader builds it: a root group, then every file of the folder.
FxTree* LoadStore(std::vector<std::string>* messages) {
  // The caller owns the returned tree and has to release it with FxTreeFree.
  FxTree* tree = FxTreeCreate();
  FxNodeData root{};
  // The name goes into the FX_LANG_GER slot, not the FX_LANG_ENG slot that Label reads. PathOf
  // stops below the root, so this name appears in no path.
  root.texts[FX_LANG_GER].label = "root";
  // With a null parent the node becomes the root of the tree, below which the files' groups are
  // then placed.
  FxNodeAppend(tree, FxNodeNew(tree, &root), nullptr);
  MessageCapture capture;
  for (const std::string& file : StoreFiles()) {
    // The result 1 means success. A bad file does not end the loop, so one run names all the files
    // that fail; the message is fetched at once, before the next file can replace it.
    if (DescReadFile(nullptr, WinPath(file).c_str(), tree) != 1) messages->push_back(file + ": " + capture.last());
  }
  return tree;
}

// The settings of a node as a host renders them.
std::unique_ptr<FxSettings> Resolved(FxNode* node) {
  // The settings live on the heap so that their address stays the same when the owning pointer is
  // moved, as happens when it goes into a Seen record.
  auto s = std::make_unique<FxSettings>();
  FxSettingsInit(s.get());
  // The order matters: the defaults must be there before the node's own and inherited values are
  // resolved over them, and the mixer window is reversed last, on the finished settings. The test
  // for default settings below repeats the first and last step to get something comparable.
  FxNodeResolveSettings(node, s.get(), 0);
  FxSettingsReverseMixerWindow(s.get());
  return s;
}

// The pointers lead into s and are valid as long as it lives. The picture check and all the "any
// layer" features look through this list, so a layer missing here would go untested.
std::vector<FxLayer*> Layers(FxSettings* s) {
  FxSources& src = *FxSettingsSources(s);
  FxOverlay& o = *FxSettingsOverlay(s);
  FxMixer& m = *FxSettingsMixer(s);
  return {&src.source_a, &src.source_b, &o.overlay_gfx, &o.overlay_msk, &m.alpha_msk, &m.texture};
}

// Whether the layer's keyframes differ in the value a motion curve drives.
bool Moves(const FxLayer& l, int channel) {
  const FxKeyframe &a = l.start, &b = l.end;
  switch (channel) {
    case DYNAMIC_ROTATION:
      return a.rotation != b.rotation;
    case DYNAMIC_SCALEH:
      return a.scale_x != b.scale_x;
    case DYNAMIC_SCALEV:
      return a.scale_y != b.scale_y;
    case DYNAMIC_MOVEH:
      return a.move_x != b.move_x;
    case DYNAMIC_MOVEV:
      return a.move_y != b.move_y;
    default:
      // Any channel not named above counts as the corners; one differing vertex of the four is
      // enough.
      return !std::equal(a.vertex, a.vertex + 4, b.vertex);
  }
}

// The extension alone decides, in any case: "CLOUDS.AVI" gives ".avi" and counts. The lambda takes
// an unsigned char because tolower is undefined for negative values, which a plain char may hold.
bool IsMovie(const std::string& name) {
  std::string ext = fs::path(name).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".avi";
}

// The store is loaded once and shared by the tests, so a test may read tree_ but must not change
// it. The last test normalises a tree and therefore loads one of its own.
class SampleStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Drivers and search path are set before the load and stay set for the tests that follow,
    // which look up pictures by names relative to the store folder.
    MovieDriversInstall();
    CatalogueSetSearchPath(WinPath(StoreFolder()).c_str());
    tree_ = LoadStore(&load_messages_);
  }
  static void TearDownTestSuite() {
    FxTreeFree(tree_);
    tree_ = nullptr;
  }

  // Both are static because SetUpTestSuite fills them before any fixture object exists.
  static FxTree* tree_;
  static std::vector<std::string> load_messages_;
};

FxTree* SampleStore::tree_ = nullptr;
std::vector<std::string> SampleStore::load_messages_;

TEST_F(SampleStore, EveryFileIsOnePackageOfOneGroup) {
  const std::vector<std::string> files = StoreFiles();
  // Without a file the loops below would have nothing to check and would pass, so an empty folder
  // has to end the test here.
  ASSERT_FALSE(files.empty()) << StoreFolder();
  // The streamed part is evaluated only when the expectation fails, that is when there is a first
  // message; front() is not called on an empty vector.
  EXPECT_TRUE(load_messages_.empty()) << load_messages_.front();

  // The loader's tree holds one top-level group per file.
  int top_groups = 0;
  for (FxNode* c = FxNodeFirstChild(tree_->root); c; c = FxNodeNextSibling(c)) top_groups += c->kind == FX_NODE_GROUP;
  // Two groups in one file and none in another would still give the right sum. The loop below
  // rules that out by reading each file by itself.
  EXPECT_EQ(top_groups, int(files.size()));

  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    MessageCapture capture;
    // The package table belongs to an editor context, and the shared tree was read without one. A
    // new context for each file also means that its store holds this file's groups and nothing
    // else.
    EditorContext* context = EditorContextCreate();
    ASSERT_EQ(DescReadFile(context, WinPath(file).c_str(), context->store), 1) << capture.last();
    // One package section, named after its one group, at version 1 or later.
    ASSERT_NE(PackageGet(context, 0), nullptr);
    // The table is read by index until null, so an entry at 0 and none at 1 means exactly one
    // package.
    EXPECT_EQ(PackageGet(context, 1), nullptr);
    EXPECT_GE(PackageVersion(context, 0), 1);
    char name[256];
    ASSERT_NE(PackageName(context, name, sizeof name, 0), nullptr);
    FxNode* group = FxNodeFirstChild(context->store->root);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(FxNodeNextSibling(group), nullptr);
    EXPECT_EQ(group->kind, FX_NODE_GROUP);
    // The comparison is exact, including case, and it is by content, since the left side is a
    // std::string.
    EXPECT_EQ(Label(group), name);
    EditorContextFree(context);
  }
}

// Names are lower case and every node has one in the slot hosts search; each package's
// groups nest four to six deep.
TEST_F(SampleStore, NamesAndNesting) {
  for (FxNode* node : AllNodes(tree_)) {
    const std::string label = Label(node);
    // The parent's path is printed because the node itself has no label to be found by.
    EXPECT_FALSE(label.empty()) << PathOf(node->parent) << " has a child without an English name";
    EXPECT_TRUE(std::none_of(label.begin(), label.end(), [](unsigned char c) { return std::isupper(c); }))
        << PathOf(node);
  }
  // The lambda calls itself, so it needs a named std::function captured by reference. A group
  // without subgroups counts 1 and effects add nothing: the path
  // light/flares/centre/wide/burst/soft gives 5 for the groups above its effect, while
  // classic/wipes/linear/left to right gives 3, so that package needs a deeper branch elsewhere.
  const std::function<int(FxNode*)> group_depth = [&](FxNode* group) {
    int deepest = 0;
    for (FxNode* c = FxNodeFirstChild(group); c; c = FxNodeNextSibling(c))
      if (c->kind == FX_NODE_GROUP) deepest = std::max(deepest, group_depth(c));
    return deepest + 1;
  };
  for (FxNode* package = FxNodeFirstChild(tree_->root); package; package = FxNodeNextSibling(package)) {
    EXPECT_GE(group_depth(package), 4) << Label(package);
    EXPECT_LE(group_depth(package), 6) << Label(package);
  }
  EXPECT_GE(Effects(tree_).size(), 30u);
}

// The paths the two style modules hand to the transition object. A host finds an effect by
// matching the path against the letters and digits of the labels, or, when a component holds
// anything else, through the last component alone; such a last component must then name one
// node of the whole store.
TEST_F(SampleStore, StylePathsNameEffects) {
  // The components are compared whole, so the blank at the end of "drop " is part of the label.
  // Paths of letters, digits and slashes may share a last component, as "sparkle" and "soft" do
  // here; a path with a blank or a bracket may not.
  const char* const paths[] = {
      // The first style.
      "classic/wipes/linear/left to right",
      "classic/wipes/linear/diagonal/from corner (soft)",
      "classic/wipes/linear/barn door",
      "motion/zoom/centre/zoom in",
      "motion/zoom/centre/spin (two turns)",
      "motion/zoom/centre/bounce/drop ",
      "overlays/stars/small/sparkle",
      "overlays/stars/large/twinkle/sparkle",
      "textures/paper/rough/torn edge",
      "textures/paper/(old) parchment/veil (rings)",
      // The second style.
      "light/flares/left/burst/soft",
      "light/flares/right/burst/soft",
      "light/flares/top/burst/soft",
      "light/flares/bottom/burst/soft",
      "light/flares/centre/wide/burst/soft",
      "light/glow/warm white/pulse/twice (fast)",
  };
  const std::vector<FxNode*> nodes = AllNodes(tree_);
  for (const std::string path : paths) {
    SCOPED_TRACE("\"" + path + "\"");
    FxNode* node = tree_->root;
    std::size_t from = 0;
    // In "classic/wipes/linear/barn door", 30 characters long, from takes the values 0, 8, 14 and
    // 21. The last part has no slash after it, so to becomes 30 and from 31, which ends the loop.
    // The "<=" lets a path that ends in a slash fail on its empty last part instead of passing as
    // the group before it.
    while (node && from <= path.size()) {
      const std::size_t to = std::min(path.find('/', from), path.size());
      const std::string part = path.substr(from, to - from);
      // Case is ignored, and among siblings of the same label the first one is taken.
      FxNode* child = FxNodeFirstChild(node);
      while (child && CompareNoCase(Label(child).c_str(), part.c_str()) != 0) child = FxNodeNextSibling(child);
      // This assertion leaves the whole test, so paths after the first missing one are not looked
      // at in that run.
      ASSERT_NE(child, nullptr) << "no \"" << part << "\" in \"" << PathOf(node) << "\"";
      node = child;
      from = to + 1;
    }
    EXPECT_EQ(node->kind, FX_NODE_EFFECT);
    // The whole path is judged, not its parts one by one: the blank in "warm white" alone would be
    // enough to require a unique last component.
    const bool plain =
        std::all_of(path.begin(), path.end(), [](unsigned char c) { return std::isalnum(c) || c == '/'; });
    if (!plain) {
      const std::string leaf = Label(node);
      // The count runs over groups as well as effects of all packages, and the node itself is the
      // one expected match. A group elsewhere with the same label makes it 2.
      const auto same = std::count_if(nodes.begin(), nodes.end(),
                                      [&](FxNode* n) { return CompareNoCase(Label(n).c_str(), leaf.c_str()) == 0; });
      EXPECT_EQ(same, 1) << "\"" << leaf << "\" names more than one node";
    }
  }
}

// Every effect resolves to settings whose pictures are all found, and renders at the start,
// on the way and at the end between two inputs, as the engine interface drives the renderer,
// without a failed frame and not as one still picture.
TEST_F(SampleStore, EveryEffectRendersWithItsPictures) {
  constexpr std::int32_t kWidth = 240, kHeight = 180;
  HostInputs inputs;
  // The two inputs come from different patterns, so a plain change from one to the other already
  // gives differing frames.
  inputs.a = Pattern(kWidth, kHeight, 1);
  inputs.b = Pattern(kWidth, kHeight, 2);
  inputs.frame_count = 250;
  const std::vector<FxNode*> effects = Effects(tree_);
  ASSERT_FALSE(effects.empty());
  for (FxNode* node : effects) {
    SCOPED_TRACE(PathOf(node));
    // Declared before the runner that gets a pointer to it, so the settings outlive the runner.
    std::unique_ptr<FxSettings> s = Resolved(node);

    for (FxLayer* layer : Layers(s.get())) {
      // Only these two kinds refer to the catalogue. The inputs, black and unused layers have no
      // picture to look for.
      if (layer->kind != LAYER_FILE && layer->kind != LAYER_DIR) continue;
      CatalogueEntry* entry = CatalogueEntryFromId(layer->entry);
      // The entry is used right below, so a null one has to stop the test rather than be counted
      // as one more failure.
      ASSERT_NE(entry, nullptr);
      const std::string name = CatalogueEntryNameNoList(entry, 0);
      if (layer->kind == LAYER_FILE) {
        EXPECT_EQ(CatalogueEntryExists(entry), 1) << name;
        if (IsMovie(name)) {
          const CatalogueMovie* movie = CatalogueMovieInfo(entry);
          ASSERT_NE(movie, nullptr) << name;
          // A movie that opens but has a single frame would play as a still picture.
          EXPECT_GT(movie->info.frames, 1u) << name;
        }
        continue;
      }
      const std::uint32_t frames = CatalogueFrameCount(entry);
      EXPECT_GE(frames, 2u) << name;
      // Members are numbered from 1 up to and including frames. An empty name stands for a member
      // that was not found.
      for (std::uint32_t i = 1; i <= frames; ++i)
        EXPECT_STRNE(CatalogueEntryName(entry, i), "") << name << " member " << i;
    }

    ChainRunner run(s.get(), kWidth, kHeight);
    ASSERT_EQ(run.init(), 0);
    // The count shrinks by 50 for each step of l0_moreframes: 0 gives 10000 and 3 gives 9850. The
    // last index rendered below stays 10000, so such an effect is also rendered past its count.
    const std::uint32_t count = 10000 - 50 * FxSettingsSources(s.get())->l0_moreframes;
    std::vector<Frame> frames;
    // The indices are the start, the quarters and the end of a run of 10000. A failed frame is
    // reported and the others are still rendered.
    for (std::uint32_t index : {0u, 2500u, 5000u, 7500u, 10000u}) {
      Frame out;
      EXPECT_EQ(run.Render(&inputs, index, count, RENDER_CALLER, &out), 0) << "frame " << index;
      frames.push_back(out);
    }
    // One frame that differs from the first is enough. Equality of all five means that nothing
    // moved or changed on the way.
    EXPECT_FALSE(std::all_of(frames.begin(), frames.end(), [&](const Frame& f) { return f == frames.front(); }));
  }
}

// Between them the effects use every part of the settings: each one below holds for at least
// one effect as a host renders it.
TEST_F(SampleStore, ShowsEveryFeatureOfTheSettings) {
  // The settings are owned here and the node is borrowed from the shared tree. Each effect is
  // resolved once, then tried against the whole list of features.
  struct Seen {
    FxNode* node;
    std::unique_ptr<FxSettings> settings;
  };
  std::vector<Seen> seen;
  for (FxNode* node : Effects(tree_)) seen.push_back({node, Resolved(node)});

  using Test = std::function<bool(FxNode*, FxSettings*)>;
  // Turns a test of one layer into a test of a whole effect. The returned closure keeps its own
  // copy of the test, because the parameter is gone by the time the features are tried.
  auto any_layer = [](const std::function<bool(const FxLayer&)>& test) -> Test {
    return [test](FxNode*, FxSettings* s) {
      const std::vector<FxLayer*> layers = Layers(s);
      return std::any_of(layers.begin(), layers.end(), [&](const FxLayer* l) { return test(*l); });
    };
  };
  auto any_picture = [&](const std::function<bool(const FxLayer&, CatalogueEntry*)>& test) -> Test {
    return any_layer([test](const FxLayer& l) {
      // The kind is checked first, so the entry is looked up only for layers that have one.
      return (l.kind == LAYER_FILE || l.kind == LAYER_DIR) && test(l, CatalogueEntryFromId(l.entry));
    });
  };
  // This wrapper and the two after it do for one part of the settings what any_layer does for the
  // layers.
  auto mixer = [](const std::function<bool(const FxMixer&)>& test) -> Test {
    return [test](FxNode*, FxSettings* s) { return test(*FxSettingsMixer(s)); };
  };
  auto overlay = [](const std::function<bool(const FxOverlay&)>& test) -> Test {
    return [test](FxNode*, FxSettings* s) { return test(*FxSettingsOverlay(s)); };
  };
  auto diffusor = [](const std::function<bool(const FxDiffusor&)>& test) -> Test {
    return [test](FxNode*, FxSettings* s) { return test(*FxSettingsDiffusor(s)); };
  };
  // A curve of the type on a channel whose value moves between the keyframes.
  auto curve = [any_layer](int type) -> Test {
    return any_layer([type](const FxLayer& l) {
      // Type and movement must meet in the same channel. A curve on a channel that stands still
      // has no visible effect and does not count; the type is read from the start keyframe.
      for (int channel = 0; channel < FX_DYNAMIC_COUNT; ++channel)
        if (Moves(l, channel) && l.start.dynamic[channel].type == type) return true;
      return false;
    });
  };

  // The text of each pair is what a failure prints. A new feature of the settings is covered by
  // adding a pair to this list.
  std::vector<std::pair<std::string, Test>> features;
  // The position in the table is the mode value compared, so the names must stay in the order of
  // those values.
  static const char* const kModes[] = {"MODE_PLAIN", "MODE_COLOR",   "MODE_TEXTURE",  "MODE_FADE",
                                       "MODE_AM",    "MODE_AMCOLOR", "MODE_AMTEXTURE"};
  for (std::uint16_t mode = 0; mode < 7; ++mode)
    features.push_back({kModes[mode], mixer([mode](const FxMixer& m) { return m.mode == mode; })});
  // Indexed by channel number, so the table needs a name for every channel below FX_DYNAMIC_COUNT,
  // in the same order.
  static const char* const kChannels[] = {"rotation",        "horizontal scale", "vertical scale",
                                          "horizontal move", "vertical move",    "corners"};
  for (int channel = 0; channel < FX_DYNAMIC_COUNT; ++channel)
    features.push_back({std::string("a moving ") + kChannels[channel],
                        any_layer([channel](const FxLayer& l) { return Moves(l, channel); })});
  for (int type = 0; type <= 11; ++type) features.push_back({"curve type " + std::to_string(type), curve(type)});
  features.push_back({"a curve that runs on part of the way", any_layer([](const FxLayer& l) {
                        // Both ends must be cut: a curve from 64 to 192 counts, one from 0 to 128
                        // does not.
                        return std::any_of(l.start.dynamic, l.start.dynamic + FX_DYNAMIC_COUNT,
                                           [](const FxDynamic& d) { return d.start != 0 && d.end != 255; });
                      })});
  static const char* const kPlays[] = {"PLAY_FORWARD", "PLAY_BACKWARD", "PLAY_PINGPONG", "PLAY_PONGPING"};
  for (std::uint8_t play = 0; play < 4; ++play)
    features.push_back({kPlays[play], any_picture([play](const FxLayer& l, CatalogueEntry* e) {
                          // With a single frame the four ways of playing look the same, so more
                          // than one is required.
                          return l.play_mode == play && CatalogueFrameCount(e) > 1;
                        })});
  features.push_back({"LOOPS", any_picture([](const FxLayer& l, CatalogueEntry*) { return l.loops > 1; })});
  // An explicit list's name carries the '@' and number that the reader gives each list.
  auto is_list = [](CatalogueEntry* e) {
    return std::string(CatalogueEntryNameNoList(e, 0)).find('@') != std::string::npos;
  };
  features.push_back({"a folder of pictures", any_picture([is_list](const FxLayer& l, CatalogueEntry* e) {
                        return l.kind == LAYER_DIR && !is_list(e);
                      })});
  features.push_back({"a list of pictures", any_picture([is_list](const FxLayer& l, CatalogueEntry* e) {
                        return l.kind == LAYER_DIR && is_list(e);
                      })});
  features.push_back({"a movie", any_picture([](const FxLayer& l, CatalogueEntry* e) {
                        return l.kind == LAYER_FILE && IsMovie(CatalogueEntryNameNoList(e, 0));
                      })});
  features.push_back({"a picture as a source", [](FxNode*, FxSettings* s) {
                        return FxSettingsSources(s)->source_a.kind == LAYER_FILE ||
                               FxSettingsSources(s)->source_b.kind == LAYER_FILE;
                      }});
  features.push_back({"black as a source", [](FxNode*, FxSettings* s) {
                        return FxSettingsSources(s)->source_a.kind == LAYER_NONE ||
                               FxSettingsSources(s)->source_b.kind == LAYER_NONE;
                      }});
  features.push_back({"input A as a mask", mixer([](const FxMixer& m) { return m.alpha_msk.kind == LAYER_VIDEO_A; })});
  features.push_back({"input B as a mask", mixer([](const FxMixer& m) { return m.alpha_msk.kind == LAYER_VIDEO_B; })});
  features.push_back(
      {"input A as an overlay mask", overlay([](const FxOverlay& o) { return o.overlay_msk.kind == LAYER_VIDEO_A; })});
  features.push_back({"a picture as a mask", mixer([](const FxMixer& m) { return m.alpha_msk.kind == LAYER_FILE; })});
  features.push_back({"a texture", mixer([](const FxMixer& m) { return m.texture.kind == LAYER_FILE; })});
  // The lowest byte is shifted out: 0x0000FF does not count as a colour, 0x000100 does.
  features.push_back({"COLOR", mixer([](const FxMixer& m) { return (m.color >> 8) != 0; })});
  features.push_back({"mixer SOFT", mixer([](const FxMixer& m) { return m.soft != 0; })});
  // Either end moved away from the full range is enough here, whereas FADE_TIME looks at the start
  // alone and OVERLAY_FADE wants both ends moved.
  features.push_back({"ALPHA_TIME", mixer([](const FxMixer& m) {
                        return m.alpha_time.start_time != 0 || m.alpha_time.end_time != FX_TIME_END;
                      })});
  features.push_back({"FADE_TIME", diffusor([](const FxDiffusor& d) {
                        // A start of 0 does not count, nor does one of 65520 or more.
                        return d.fade_time.start_time != 0 && d.fade_time.start_time < 65520;
                      })});
  features.push_back({"an overlay", overlay([](const FxOverlay& o) {
                        return o.overlay_gfx.kind != LAYER_NONE && o.overlay_msk.kind != LAYER_NONE;
                      })});
  features.push_back({"OVERLAY_FADE", overlay([](const FxOverlay& o) {
                        return o.overlay_fade.start_time != 0 && o.overlay_fade.end_time != FX_TIME_END;
                      })});
  // 0x8000 is the middle: below it the overlay is weakened, above it boosted, and the value itself
  // satisfies neither this test nor the next.
  features.push_back({"a weakened overlay", overlay([](const FxOverlay& o) { return o.overlay_fademax < 0x8000; })});
  features.push_back({"a boosted overlay", overlay([](const FxOverlay& o) { return o.overlay_fademax > 0x8000; })});
  // An effect with both options set counts for MODE_COLORRANGE and not for LEVEL.
  features.push_back({"an overlay mask LEVEL", overlay([](const FxOverlay& o) {
                        return (o.options & OVERLAY_OPTION_LEVEL) && !(o.options & OVERLAY_OPTION_COLORRANGE);
                      })});
  features.push_back(
      {"MODE_COLORRANGE", overlay([](const FxOverlay& o) { return o.options & OVERLAY_OPTION_COLORRANGE; })});
  features.push_back({"a reversed colour range", overlay([](const FxOverlay& o) {
                        return (o.options & OVERLAY_OPTION_COLORRANGE) && (o.overlay_gfx.extras & EXTRAS_INVERSE);
                      })});
  // This test and the next three ask for soft as well, so a trail setting on an effect whose
  // diffusor has soft at 0 is not taken as shown.
  features.push_back(
      {"a trail that shrinks", diffusor([](const FxDiffusor& d) { return d.soft && d.borleft && d.bortop; })});
  features.push_back({"a trail that turns", diffusor([](const FxDiffusor& d) { return d.soft && d.rotation; })});
  features.push_back({"RANDOM", diffusor([](const FxDiffusor& d) { return d.soft && d.random; })});
  features.push_back({"PREFRAMES", diffusor([](const FxDiffusor& d) { return d.soft && d.preframes; })});
  features.push_back(
      {"L0_MOREFRAMES", [](FxNode*, FxSettings* s) { return FxSettingsSources(s)->l0_moreframes != 0; }});
  features.push_back({"TILES", any_layer([](const FxLayer& l) { return l.start.tiles_x > 1 || l.start.tiles_y > 1; })});
  features.push_back(
      {"tiles with margins", any_layer([](const FxLayer& l) { return l.start.tiles_x > 1 && l.start.border_x != 0; })});
  // border_x is counted in two ways: with several tiles across it is their margin, and without
  // tiles in either direction it is a soft border. One tile across and three down satisfies
  // neither test.
  features.push_back({"a soft border", any_layer([](const FxLayer& l) {
                        return l.start.tiles_x < 2 && l.start.tiles_y < 2 && l.start.border_x != 0;
                      })});
  // The mask leaves out the TILESFLIP bits, and the match is exact, so an effect flipped both ways
  // does not stand in for FLIP_H or FLIP_V. The cast is needed because "|" yields an int and the
  // list must have one type.
  for (std::uint8_t flip : {FLIP_H, FLIP_V, std::uint8_t(FLIP_H | FLIP_V)})
    features.push_back({"FLIP " + std::to_string(flip),
                        any_layer([flip](const FxLayer& l) { return (l.start.flip & FLIP_MASK) == flip; })});
  features.push_back({"TILESFLIP across", any_layer([](const FxLayer& l) { return l.start.flip & TILESFLIP_H; })});
  features.push_back({"TILESFLIP down", any_layer([](const FxLayer& l) { return l.start.flip & TILESFLIP_V; })});
  features.push_back({"INVERSE", any_layer([](const FxLayer& l) { return l.extras & EXTRAS_INVERSE; })});
  features.push_back(
      {"BACKGROUND_FILL_WHITE", any_layer([](const FxLayer& l) { return l.extras & EXTRAS_BACKGROUND_FILL_WHITE; })});
  features.push_back(
      {"BACKGROUND_FILL_BLACK", any_layer([](const FxLayer& l) { return l.extras & EXTRAS_BACKGROUND_FILL_BLACK; })});
  features.push_back({"an anchor effect", [](FxNode* n, FxSettings*) { return n->flags & FX_NODE_ANCHOR; }});
  // The flag alone is not enough; an anchor from which the effect derives must also be found.
  features.push_back({"a derived effect", [](FxNode* n, FxSettings*) {
                        return (n->flags & FX_NODE_DELTA) && FxNodeFindAnchor(n) != nullptr;
                      }});
  features.push_back({"an anchor group", [](FxNode* n, FxSettings*) {
                        // The anchor may be any number of levels up. The effect counts when one of
                        // the anchored groups above it names exactly this effect as its group
                        // effect.
                        for (FxNode* p = n->parent; p; p = p->parent)
                          if ((p->flags & FX_NODE_ANCHOR) && FxNodeFindGroupEffect(p) == n) return true;
                        return false;
                      }});
  features.push_back({"an effect of default settings", [](FxNode*, FxSettings* s) {
                        FxSettings d;
                        FxSettingsInit(&d);
                        // The effects in seen went through the same reversal in Resolved, so the
                        // defaults need it too before they can be compared.
                        FxSettingsReverseMixerWindow(&d);
                        return FxSettingsEqual(s, &d) == 1;
                      }});

  for (const auto& feature : features) {
    const Test& test = feature.second;
    // The search stops at the first effect that passes. Because this is an expectation, one run
    // lists all the features that no effect shows.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const Seen& e) { return test(e.node, e.settings.get()); }))
        << "no effect shows " << feature.first;
  }
}

// Each effect is stored as the editor keeps it after its load: plain effects normalised, and
// derived ones holding only what differs from their anchor. Otherwise the editor would
// rewrite the store at its first save. The windows' reverse flags are in no file and not compared.
TEST_F(SampleStore, EffectsAreStoredInTheEditorsForm) {
  std::vector<std::string> messages;
  // Normalising below rewrites settings in place, so this test works on a tree of its own and
  // leaves the shared one as loaded.
  FxTree* tree = LoadStore(&messages);
  ASSERT_TRUE(messages.empty()) << messages.front();
  const std::vector<FxNode*> effects = Effects(tree);
  // Sized in advance, so the copies are made straight into their final place and are not moved by
  // a growing vector.
  std::vector<FxSettings> before(effects.size());
  for (std::size_t i = 0; i < effects.size(); ++i) FxSettingsCopy(&before[i], effects[i]->settings);
  // The node pointers in effects are used again after this call, to read the rewritten settings of
  // the same nodes.
  FxTreeNormalizeAndRefresh(tree->root);
  auto without_window_flags = [](FxSettings s) {
    // The argument is a plain copy of the structure, so its pointers are renewed before the
    // accessors are used; the flags cleared below are then those of the copy.
    FxSettingsFixPointers(&s);
    FxSettingsSources(&s)->window_a.flags = FxSettingsSources(&s)->window_b.flags = 0;
    FxSettingsOverlay(&s)->overlay_fade.flags = 0;
    FxSettingsMixer(&s)->alpha_time.flags = 0;
    FxSettingsDiffusor(&s)->fade_time.flags = 0;
    return s;
  };
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const FxSettings a = without_window_flags(before[i]);
    const FxSettings b = without_window_flags(*effects[i]->settings);
    // A difference of 0 means that normalising changed nothing but, at most, the window flags.
    EXPECT_EQ(FxSettingsDiff(&a, &b), 0u) << PathOf(effects[i]);
  }
  FxTreeFree(tree);
}

}  // namespace
