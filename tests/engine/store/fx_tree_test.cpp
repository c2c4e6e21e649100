// The effect tree: effective settings of anchors, derived effects and default groups, the
// merge of equally named siblings, the searches, and the node operations.
#include "engine/store/fx_tree.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/foundation/compare_no_case.h"
#include "store_fixture.h"

namespace {

// An effect marked by its mixer level (MODE_COLOR keeps level, colour and softness).
std::string Effect(const std::string& head, const std::string& label, int level, int color = 0) {
  std::string s = "ITEM " + head + " { ENG_LABEL=\"" + label + "\" FXSETTINGS { MODE_COLOR LEVEL=" +
                  std::to_string(level);
  if (color) s += " COLOR { " + std::to_string(color) + ", 0, 0 }";
  return s + " } } ";
}

std::string Group(const std::string& head, const std::string& label, const std::string& inner) {
  return "DIR " + head + " { ENG_LABEL=\"" + label + "\" " + inner + "} ";
}

// Finds a node by its slot-0 label, depth first.
FxNode* Find(FxNode* node, const std::string& label) {
  if (node->texts[FX_LANG_ENG].label && label == node->texts[FX_LANG_ENG].label) return node;
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c))
    if (FxNode* hit = Find(c, label)) return hit;
  return nullptr;
}

int Level(const FxSettings& s) { return FxSettingsMixer(&s)->level; }
int Red(const FxSettings& s) { return static_cast<int>((FxSettingsMixer(&s)->color >> 8) & 0xFF); }

std::string Labels(FxNode* parent) {
  std::string out;
  for (FxNode* c = FxNodeFirstChild(parent); c; c = FxNodeNextSibling(c)) {
    if (!out.empty()) out += ",";
    out += c->texts[FX_LANG_ENG].label ? c->texts[FX_LANG_ENG].label : "?";
  }
  return out;
}

class FxTreeTest : public ::testing::Test {
 protected:
  void Load(const std::string& body) { ASSERT_EQ(ReadText("ORV_SETTINGS " + body, t_.tree), 1); }
  FxNode* N(const std::string& label) {
    FxNode* n = Find(t_.root(), label);
    EXPECT_NE(n, nullptr) << label;
    return n;
  }
  TreeHolder t_;
};

TEST_F(FxTreeTest, AnchorsOfDerivedEffects) {
  Load(Group("", "g1",
             Effect(": ANCHOR", "a1", 1) + Effect("", "p1", 2) + Effect(": ANCHOR", "a2", 3) +
                 Effect(": DELTA", "d-nearest-before", 0, 10)) +
       Group("", "g2", Effect(": DELTA", "d-anchor-after", 0, 11) + Effect(": ANCHOR", "a3", 4)) +
       Effect("", "top-plain", 5) + Effect(": ANCHOR", "top-anchor", 6) +
       Group("", "g3", Effect(": DELTA", "d-from-parent-anchor", 0, 12) +
                           Group("", "g4", Effect(": DELTA", "d-deep", 0, 13))) +
       Group("", "g5", Effect(": DELTA ANCHOR", "d-self", 7, 14)));
  const struct {
    const char* delta;
    const char* anchor;
  } cases[] = {
      {"d-nearest-before", "a2"},
      {"d-anchor-after", "a3"},
      {"d-from-parent-anchor", "top-anchor"},
      {"d-deep", "top-anchor"},
      {"d-self", "d-self"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    EXPECT_EQ(FxNodeFindAnchor(N(c.delta)), N(c.anchor));
  }
}

TEST_F(FxTreeTest, AnchorFallsBackToThePlainEffectsAbove) {
  Load(Effect(": DELTA", "top-delta", 0) + Effect("", "top-plain", 5) +
       Group("", "g", Effect(": DELTA", "d", 0, 20) + Group("", "inner", Effect(": DELTA", "d2", 0, 21))));
  EXPECT_EQ(FxNodeFindAnchor(N("d")), N("top-plain"));
  EXPECT_EQ(FxNodeFindAnchor(N("d2")), N("top-plain"));

  TreeHolder lone;
  ASSERT_EQ(ReadText("ORV_SETTINGS " + Group("", "g", Effect(": DELTA", "alone", 9, 30)), lone.tree), 1);
  FxNode* alone = Find(lone.root(), "alone");
  EXPECT_EQ(FxNodeFindAnchor(alone), nullptr);
  // With no anchor anywhere: the caller's record with the effect's own parts on it.
  FxSettings s;
  FxSettingsInit(&s);
  FxSettingsMixer(&s)->mode = MODE_COLOR;
  FxSettingsMixer(&s)->soft = 77;
  EXPECT_EQ(FxNodeResolveSettings(alone, &s, 0), 1);
  EXPECT_EQ(Level(s), 9);
  EXPECT_EQ(Red(s), 30);
  EXPECT_EQ(FxSettingsMixer(&s)->soft, 77);
}

TEST_F(FxTreeTest, ResolvedSettings) {
  Load(Group("", "g",
             Effect("", "p1", 1) + Effect(": ANCHOR", "a", 2) + Effect(": DELTA", "d", 0, 40) +
                 Group(": ANCHOR", "ag-anchor-effect", Effect("", "x", 3) + Effect(": ANCHOR", "ax", 4)) +
                 Group(": ANCHOR", "ag-anchor-subgroup",
                       Effect("", "y", 5) + Group(": ANCHOR", "sub", Effect(": ANCHOR", "ay", 6))) +
                 Group(": ANCHOR", "ag-plain", Group("", "nested", Effect("", "z2", 8)) + Effect("", "z", 7)) +
                 Group(": ANCHOR", "ag-groups-only", Group("", "empty", "")) +
                 Group("", "plain-group", Effect("", "w", 9))) +
       Group("", "lonely", Group(": ANCHOR", "ag-nothing-above", Group("", "e2", ""))));
  const struct {
    const char* node;
    int level;  // of the effect whose settings come out; -1: the record is left alone
    int red;
  } cases[] = {
      {"p1", 1, 0},
      {"d", 2, 40},                  // the anchor's settings with the derived effect's own on them
      {"ag-anchor-effect", 4, 0},    // its ANCHOR effect, though a plain one comes first
      {"ag-anchor-subgroup", 6, 0},  // an ANCHOR effect down its ANCHOR groups before any other
      {"ag-plain", 7, 0},            // the first effect among its children, groups passed over
      {"ag-groups-only", 1, 0},      // no effect in it: the first effect of the levels above
      {"ag-nothing-above", -1, 0},
      {"plain-group", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    FxSettings s;
    FxSettingsInit(&s);
    FxSettings before = s;
    FxSettingsFixPointers(&before);
    const int changed = FxNodeResolveSettings(N(c.node), &s, 0);
    if (c.level < 0) {
      EXPECT_EQ(changed, 0);
      EXPECT_TRUE(FxSettingsEqual(&s, &before));
    } else {
      EXPECT_EQ(changed, 1);
      EXPECT_EQ(Level(s), c.level);
      EXPECT_EQ(Red(s), c.red);
    }
  }
  EXPECT_EQ(FxNodeFindGroupEffect(N("ag-anchor-subgroup")), N("ay"));
  EXPECT_EQ(FxNodeFindGroupEffect(N("ag-nothing-above")), nullptr);
  EXPECT_EQ(FxNodeFindGroupEffect(N("empty")), nullptr);
}

TEST_F(FxTreeTest, ResolvingTellsWhetherTheRecordChanged) {
  Load(Group("", "g", Effect("", "p", 1, 50) + Group(": ANCHOR", "only-groups", Group("", "e", ""))) +
       Group("", "h", Group(": ANCHOR", "nothing", Group("", "e2", ""))));
  FxSettings s;
  FxSettingsInit(&s);
  EXPECT_EQ(FxNodeResolveSettings(N("p"), &s, 0), 1);
  EXPECT_EQ(FxNodeResolveSettings(N("p"), &s, 0), 0);
  // A group without effect anywhere leaves the record but for normalising, which counts.
  FxSettingsMixer(&s)->mode = MODE_FADE;
  EXPECT_EQ(FxNodeResolveSettings(N("nothing"), &s, 0), 1);
  EXPECT_EQ(Level(s), 0);
  EXPECT_EQ(FxNodeResolveSettings(N("nothing"), &s, 0), 0);
}

TEST_F(FxTreeTest, MergeAppliesOnlyNonDefaultParts) {
  Load(Effect("", "level", 3) + Effect("", "colour", 0, 60) + Effect(": ANCHOR", "anchor", 4, 70) +
       Effect(": DELTA", "delta", 0, 61));
  FxSettings s;
  FxSettingsInit(&s);
  FxNodeResolveSettings(N("level"), &s, 1);
  FxNodeResolveSettings(N("colour"), &s, 1);
  EXPECT_EQ(Level(s), 3);
  EXPECT_EQ(Red(s), 60);
  // With merge a derived effect does not take its anchor's settings first.
  FxNodeResolveSettings(N("delta"), &s, 1);
  EXPECT_EQ(Level(s), 3);
  EXPECT_EQ(Red(s), 61);
  FxNodeResolveSettings(N("delta"), &s, 0);
  EXPECT_EQ(Level(s), 4);
  EXPECT_EQ(Red(s), 61);
}

TEST_F(FxTreeTest, StoringAndRefreshingDerivedEffects) {
  Load(Effect(": ANCHOR", "anchor", 4, 70) + Effect(": DELTA", "delta", 0, 61) + Effect("", "plain", 1));
  FxSettings edited;
  FxSettingsInit(&edited);
  FxNodeResolveSettings(N("delta"), &edited, 0);
  FxSettingsMixer(&edited)->soft = 123;
  FxNodeStoreSettings(N("delta"), &edited);
  // The derived effect keeps only what differs from its anchor.
  const FxMixer& stored = *FxSettingsMixer(N("delta")->settings);
  EXPECT_EQ(stored.level, 0);
  EXPECT_EQ(stored.soft, 123);
  EXPECT_EQ((stored.color >> 8) & 0xFF, 61u);
  EXPECT_TRUE(FxNodeSettingsEqual(N("delta"), &edited));

  // A plain effect takes the record whole, normalised.
  FxSettingsMixer(&edited)->mode = MODE_FADE;
  FxNodeStoreSettings(N("plain"), &edited);
  EXPECT_EQ(Level(*N("plain")->settings), 0);

  // After the anchor changes, a refresh reduces the derived effect to its differences anew.
  FxSettingsMixer(N("anchor")->settings)->soft = 123;
  FxSettings scratch;
  FxTreeRefreshDerived(t_.root(), &scratch);
  EXPECT_EQ(FxSettingsMixer(N("delta")->settings)->soft, 0);
  EXPECT_EQ((FxSettingsMixer(N("delta")->settings)->color >> 8) & 0xFF, 61u);
}

TEST_F(FxTreeTest, MergeOfEquallyNamedSiblings) {
  Load(Group("", "Wipes", Effect("", "a", 1)) + Group(": ANCHOR", "WIPES", Effect("", "b", 2)) +
       Group("", "wipes", Effect("", "c", 3) + Group("", "Sub", Effect("", "s1", 4))) +
       Group("", "other", Group("", "Sub", Effect("", "s2", 5))) + Effect("", "Wipes", 6) +
       Effect("", "Fx", 7) + Effect(": DELTA", "FX", 8) +
       "DIR { ENG_LABEL=\"One\" ITA_LABEL=\"Uno\" ENG_COMMENT=\"kept\" } "
       "DIR { ENG_LABEL=\"Two\" ITA_LABEL=\"UNO\" GER_LABEL=\"Zwei\" ENG_COMMENT=\"dropped\" } ");
  FxNode* wipes = N("Wipes");
  FxNode* fx = N("Fx");
  FxTreeMergeGroups(t_.tree, t_.root());
  // The first of each name keeps its place; a group's children follow in order, an effect
  // takes the later one's settings, and the labels and flags of the later ones win.
  EXPECT_EQ(Labels(t_.root()), "wipes,other,Wipes,FX,Two");
  EXPECT_EQ(FxNodeFirstChild(t_.root()), wipes);
  EXPECT_EQ(Labels(wipes), "a,b,c,Sub");
  EXPECT_EQ(wipes->flags, 0);
  for (FxNode* c = FxNodeFirstChild(wipes); c; c = FxNodeNextSibling(c)) EXPECT_EQ(c->parent, wipes);
  EXPECT_EQ(Find(t_.root(), "FX"), fx);
  EXPECT_EQ(Level(*fx->settings), 8);
  EXPECT_EQ(fx->flags, FX_NODE_DELTA);
  FxNode* two = N("Two");
  EXPECT_STREQ(two->texts[FX_LANG_ITA].label, "UNO");
  EXPECT_STREQ(two->texts[FX_LANG_GER].label, "Zwei");
  EXPECT_STREQ(two->texts[FX_LANG_ENG].comment, "kept");
  // Groups of the same name in different parents stay apart.
  EXPECT_EQ(Labels(N("other")), "Sub");
}

// The merge as it was first written: every pair of siblings compared, passes repeated until
// none merges. Kept here as the reference the indexed merge must agree with.
namespace reference {

bool SameName(const FxNode* a, const FxNode* b) {
  if (a->kind != b->kind) return false;
  for (int slot = 0; slot < FX_LANG_SLOTS; ++slot) {
    const char* la = a->texts[slot].label;
    const char* lb = b->texts[slot].label;
    if (la && lb && CompareNoCase(la, lb) == 0) return true;
  }
  return false;
}

void MergeInto(FxTree* tree, FxNode* a, FxNode* b) {
  for (int slot = 0; slot < FX_LANG_SLOTS; ++slot) {
    if (!b->texts[slot].label) continue;
    FxTreeStringFree(tree, a->texts[slot].label);
    a->texts[slot].label = b->texts[slot].label;
    b->texts[slot].label = nullptr;
  }
  a->flags = b->flags;
  if (a->kind == FX_NODE_GROUP) {
    while (ListNode* first = ListFirst(&b->children)) {
      ListRemove(first);
      ListAddTail(&a->children, first);
      reinterpret_cast<FxNode*>(first)->parent = a;
    }
  } else {
    std::swap(a->settings, b->settings);
  }
  FxNodeRemove(tree, b);
}

bool MergePass(FxTree* tree, FxNode* node) {
  bool merged = false;
  for (FxNode* a = FxNodeFirstChild(node); a; a = FxNodeNextSibling(a)) {
    for (FxNode* b = FxNodeNextSibling(a); b; b = FxNodeNextSibling(b)) {
      if (SameName(a, b)) {
        MergeInto(tree, a, b);
        merged = true;
        break;
      }
    }
  }
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c))
    if (c->kind == FX_NODE_GROUP && MergePass(tree, c)) merged = true;
  return merged;
}

void Merge(FxTree* tree, FxNode* node) {
  while (MergePass(tree, node)) {
  }
}

}  // namespace reference

// Random small trees: few distinct labels in random slots and cases, so that names collide
// often, through one slot or several, and merged labels name nodes like yet other siblings.
void GrowRandom(FxTree* tree, FxNode* parent, std::mt19937* random, int depth) {
  static const char* const kLabels[] = {"a", "A", "b", "B", "c", "\xC4", "\xE4"};
  const int children = static_cast<int>((*random)() % (depth == 0 ? 12 : 6));
  for (int i = 0; i < children; ++i) {
    FxNodeData data{};
    data.kind = depth < 2 && (*random)() % 2 ? FX_NODE_GROUP : FX_NODE_EFFECT;
    data.flags = static_cast<std::uint8_t>((*random)() % 4);
    for (int slot = 0; slot < FX_LANG_SLOTS; ++slot)
      if ((*random)() % 3 == 0) data.texts[slot].label = kLabels[(*random)() % std::size(kLabels)];
    FxSettings settings;
    FxSettingsInit(&settings);
    FxSettingsMixer(&settings)->level = static_cast<std::int32_t>((*random)() % 1000);
    if (data.kind == FX_NODE_EFFECT) data.settings = &settings;
    FxNode* node = FxNodeNew(tree, &data);
    ASSERT_NE(node, nullptr);
    FxNodeAppend(tree, node, parent);
    if (data.kind == FX_NODE_GROUP) GrowRandom(tree, node, random, depth + 1);
  }
}

std::string Shape(const FxNode* node) {
  std::string out = std::to_string(node->kind) + "/" + std::to_string(node->flags);
  for (const FxNodeText& text : node->texts) out += std::string("|") + (text.label ? text.label : "-");
  if (node->kind == FX_NODE_EFFECT) out += "=" + std::to_string(FxSettingsMixer(node->settings)->level);
  out += "[";
  for (FxNode* c = FxNodeFirstChild(const_cast<FxNode*>(node)); c; c = FxNodeNextSibling(c)) {
    EXPECT_EQ(c->parent, node);
    out += Shape(c) + ",";
  }
  return out + "]";
}

TEST(FxTreeMerge, AgreesWithTheReferenceMergeOnRandomTrees) {
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    std::mt19937 first(seed);
    std::mt19937 second(seed);
    TreeHolder indexed;
    TreeHolder pairwise;
    for (TreeHolder* t : {&indexed, &pairwise}) {
      const FxNodeData root{};
      FxNodeAppend(t->tree, FxNodeNew(t->tree, &root), nullptr);
      ASSERT_NE(t->root(), nullptr);
    }
    GrowRandom(indexed.tree, indexed.root(), &first, 0);
    GrowRandom(pairwise.tree, pairwise.root(), &second, 0);
    const std::string before = Shape(indexed.root());
    ASSERT_EQ(before, Shape(pairwise.root()));
    FxTreeMergeGroups(indexed.tree, indexed.root());
    reference::Merge(pairwise.tree, pairwise.root());
    ASSERT_EQ(Shape(indexed.root()), Shape(pairwise.root())) << "seed " << seed << " from " << before;
  }
}

TEST_F(FxTreeTest, FindByName) {
  Load(Group("", "g1", Effect("", "Iris", 1) + Group("", "Iris", Effect("", "x", 2))) +
       "DIR { GER_LABEL=\"Kreis\" ENG_LABEL=\"Circle\" ITEM { ENG_LABEL=\"Circle\" } } "
       "DIR { ENG_COMMENT=\"no name\" ITEM { ITA_LABEL=\"nameless\" } } " +
       Effect("", "last", 3));
  FxNode* root = t_.root();
  const struct {
    const char* start;  // null: the root
    const char* patterns;
    std::uint32_t flags;
    const char* found;  // slot-0 label, or null
  } cases[] = {
      {nullptr, "iris", FX_FIND_EFFECTS, "Iris"},
      {"g1", "iris", FX_FIND_GROUPS, "Iris"},
      {"Iris", "iris", FX_FIND_EFFECTS | FX_FIND_GROUPS, "Iris"},  // the group after the effect
      {nullptr, "kreis", FX_FIND_GROUPS, "Circle"},                // slot 1 is the name when set
      {nullptr, "circle", FX_FIND_GROUPS, nullptr},
      {nullptr, "circle", FX_FIND_EFFECTS, "Circle"},
      {nullptr, "na*", FX_FIND_EFFECTS | FX_FIND_GROUPS, nullptr},  // no slot-0 or slot-1 label
      {"x", "z*;l?st", FX_FIND_EFFECTS, "last"},                    // on past the start's subtree
      {"last", "*", FX_FIND_EFFECTS | FX_FIND_GROUPS, nullptr},
      {nullptr, "*", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start ? c.start : "root") + " " + c.patterns);
    FxNode* start = c.start ? N(c.start) : root;
    if (c.start && std::string(c.start) == "Iris") start = FxNodeFirstChild(N("g1"));
    FxNode* hit = FxTreeFindByName(start, c.patterns, c.flags);
    if (!c.found) {
      EXPECT_EQ(hit, nullptr);
      continue;
    }
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->texts[FX_LANG_ENG].label, c.found);
    EXPECT_NE(hit, start);
  }
  // Started on a group, the first node tested is its first child.
  EXPECT_EQ(FxTreeFindByName(N("g1"), "*", FX_FIND_EFFECTS | FX_FIND_GROUPS), FxNodeFirstChild(N("g1")));
}

TEST_F(FxTreeTest, FindBySettings) {
  Load(Group("", "g", Effect("", "a", 1) + Effect(": ANCHOR", "anchor", 2) + Effect(": DELTA", "d", 0, 80)) +
       Effect("", "b", 1));
  FxSettings s;
  FxSettingsInit(&s);
  FxNodeResolveSettings(N("a"), &s, 0);
  EXPECT_EQ(FxTreeFindBySettings(t_.root(), &s), N("a"));
  EXPECT_EQ(FxTreeFindBySettings(N("b"), &s), N("b"));
  FxSettingsInit(&s);
  FxNodeResolveSettings(N("d"), &s, 0);
  EXPECT_EQ(FxTreeFindBySettings(t_.root(), &s), N("d"));
  // FindEqual normalises the record first: a colour under MODE_FADE does not count.
  FxSettings fade;
  FxSettingsInit(&fade);
  FxSettingsMixer(&fade)->color = 0x11223300;
  EXPECT_EQ(FxTreeFindEqual(t_.root(), &fade), nullptr);
  FxSettingsReverseMixerWindow(&fade);
  EXPECT_EQ(FxTreeFindBySettings(t_.root(), &fade), nullptr);
  EXPECT_EQ(FxTreeFindEqual(t_.root(), &fade), nullptr);
  FxNodeStoreSettings(N("b"), &fade);
  EXPECT_EQ(FxTreeFindEqual(t_.root(), &fade), N("b"));
}

// A file of one section keeps its effects' settings as written, values the effect does not use
// included; the settings an effect resolves to are found as that effect, before a later effect
// written without those values, and the stored settings stay as they were read.
TEST_F(FxTreeTest, FindEqualOfAStoreOfOneSection) {
  Load("ITEM { ENG_LABEL=\"soft\" FXSETTINGS { MODE_PLAIN LEVEL=30000 SOFT=9 } } "
       "ITEM { ENG_LABEL=\"same look\" FXSETTINGS { MODE_PLAIN LEVEL=30000 } } "
       "ITEM { ENG_LABEL=\"fade\" FXSETTINGS { MODE_FADE LEVEL=500 COLOR { 9, 9, 9 } } }");
  for (const char* label : {"soft", "same look", "fade"}) {
    SCOPED_TRACE(label);
    FxSettings s;
    FxSettingsInit(&s);
    FxNodeResolveSettings(N(label), &s, 0);
    EXPECT_EQ(FxTreeFindEqual(t_.root(), &s), std::string(label) == "same look" ? N("soft") : N(label));
  }
  EXPECT_EQ(FxSettingsMixer(N("soft")->settings)->soft, 9);
  EXPECT_EQ(FxSettingsMixer(N("fade")->settings)->level, 500);
}

TEST_F(FxTreeTest, Counts) {
  Load(Group("", "g", Effect("", "a", 1) + Group("", "empty", "")) + Effect("", "b", 1));
  EXPECT_EQ(FxNodeCountEffects(t_.root()), 2);
  EXPECT_EQ(FxNodeCountGroups(t_.root()), 3);
  EXPECT_EQ(FxNodeCountEffects(N("empty")), 0);
  EXPECT_EQ(FxNodeCountGroups(N("a")), 0);
  TreeHolder flat;
  ASSERT_EQ(ReadText("ORV_SETTINGS " + Effect("", "only", 1), flat.tree), 1);
  EXPECT_EQ(FxNodeCountGroups(flat.root()), 1);
}

TEST_F(FxTreeTest, IteratorWalksDepthFirstUpToTheStopNode) {
  Load(Group("", "g", Effect("", "a", 1) + Group("", "h", Effect("", "b", 2) + Group("", "empty", ""))) +
       Effect("", "c", 3));
  FxTreeIter it;
  FxTreeIterInit(&it);
  FxTreeIterSetTree(&it, t_.tree);
  std::vector<std::string> order;
  while (FxNode* n = FxTreeIterNext(&it)) order.push_back(n->texts[FX_LANG_ENG].label);
  EXPECT_EQ(order, (std::vector<std::string>{"g", "a", "h", "b", "empty", "c"}));
  EXPECT_EQ(FxTreeIterCurrent(&it), nullptr);

  FxTreeIterInit(&it);
  FxTreeIterSetCurrent(&it, N("h"));
  FxTreeIterSetStop(&it, N("h"));
  order.clear();
  while (FxNode* n = FxTreeIterNext(&it)) order.push_back(n->texts[FX_LANG_ENG].label);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "empty"}));
}

TEST(FxTreeNodes, SetDataKeepsWhatItIsNotGiven) {
  TreeHolder t;
  FxSettings marked;
  FxSettingsInit(&marked);
  FxSettingsMixer(&marked)->level = 5;
  FxNodeData data{};
  data.texts[FX_LANG_ENG] = {"label", "comment"};
  data.texts[FX_LANG_GER] = {"Name", nullptr};
  data.kind = FX_NODE_EFFECT;
  data.settings = &marked;
  FxNode* n = FxNodeNew(t.tree, &data);
  ASSERT_NE(n, nullptr);
  EXPECT_NE(n->texts[FX_LANG_ENG].label, data.texts[FX_LANG_ENG].label);  // a copy
  EXPECT_EQ(Level(*n->settings), 5);

  FxNodeData change{};
  change.texts[FX_LANG_GER].label = "Neu";
  change.kind = FX_NODE_EFFECT;
  change.flags = FX_NODE_ANCHOR;
  ASSERT_EQ(FxNodeSetData(t.tree, n, &change), 1);
  EXPECT_STREQ(n->texts[FX_LANG_GER].label, "Neu");
  EXPECT_STREQ(n->texts[FX_LANG_ENG].label, "label");
  EXPECT_STREQ(n->texts[FX_LANG_ENG].comment, "comment");
  EXPECT_EQ(Level(*n->settings), 5);  // no settings given: they stay
  EXPECT_EQ(n->flags, FX_NODE_ANCHOR);

  change.kind = FX_NODE_GROUP;
  ASSERT_EQ(FxNodeSetData(t.tree, n, &change), 1);
  EXPECT_EQ(n->settings, nullptr);
  change.kind = FX_NODE_EFFECT;
  ASSERT_EQ(FxNodeSetData(t.tree, n, &change), 1);
  FxSettings defaults;
  FxSettingsInit(&defaults);
  EXPECT_TRUE(FxSettingsEqual(n->settings, &defaults));

  FxNode* empty = FxNodeNew(t.tree, nullptr);
  EXPECT_EQ(empty->kind, FX_NODE_GROUP);
  EXPECT_EQ(FxNodeFirstChild(empty), nullptr);
  EXPECT_EQ(FxNodeName(empty), nullptr);
}

TEST(FxTreeNodes, CopiesAreDeepAndNotShown) {
  TreeHolder t;
  ASSERT_EQ(ReadText("ORV_SETTINGS DIR { ENG_LABEL=\"g\" " + Effect("", "a", 1) + Group("", "h", Effect("", "b", 2)) +
                         "}",
                     t.tree),
            1);
  FxNode* g = ChildAt(t.root(), {0});
  g->flags |= FX_NODE_VIEW_FILLED;
  g->view_item = g;
  FxNode* copy = FxNodeClone(t.tree, g);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_EQ(copy->view_item, nullptr);
  EXPECT_EQ(copy->flags & FX_NODE_VIEW_FILLED, 0);
  EXPECT_EQ(Labels(copy), "a,h");
  EXPECT_NE(FxNodeFirstChild(copy)->settings, FxNodeFirstChild(g)->settings);
  EXPECT_TRUE(FxSettingsEqual(FxNodeFirstChild(copy)->settings, FxNodeFirstChild(g)->settings));
  FxNodeAppend(t.tree, copy, t.root());

  // Copying a group's children into itself copies those it had.
  ASSERT_EQ(FxNodeCopyChildren(t.tree, g, g), 1);
  EXPECT_EQ(Labels(g), "a,h,a,h");

  // Copies into another tree.
  TreeHolder other;
  FxNode* root = FxNodeNew(other.tree, nullptr);
  FxNodeAppend(other.tree, root, nullptr);
  ASSERT_EQ(FxNodeCopyChildren(other.tree, t.root(), root), 1);
  EXPECT_EQ(FxNodeCountEffects(root), 6);

  FxNodeRemove(t.tree, g);
  EXPECT_EQ(Labels(t.root()), "g");
  EXPECT_EQ(FxNodeCountEffects(t.root()), 2);
  FxNodeRemove(t.tree, t.root());
  EXPECT_EQ(t.root(), nullptr);
}

}  // namespace
