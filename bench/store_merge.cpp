// The merge of equally named siblings after a settings file of many sections is read (a store
// with many installed packages): every section gives the root a group named apart from the
// others, except that each tenth repeats an earlier name and joins it. The time per merge of
// 5,000 and 20,000 sections shows how the merge grows with their number (there is no peer
// for this work); the trees are built outside the timing.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_repetitions.h"
#include "engine/store/fx_tree.h"

namespace {

FxTree* SectionsTree(int sections) {
  FxTree* tree = FxTreeCreate();
  const FxNodeData root{};
  FxNodeAppend(tree, FxNodeNew(tree, &root), nullptr);
  for (int i = 0; i < sections; ++i) {
    const int name = i % 10 == 9 ? i - 5 : i;
    const std::string eng = "Package " + std::to_string(name);
    const std::string ger = "Paket " + std::to_string(name);
    const std::string effect = "Effect " + std::to_string(i);
    FxNodeData group{};
    group.kind = FX_NODE_GROUP;
    group.texts[FX_LANG_ENG].label = eng.c_str();
    group.texts[FX_LANG_GER].label = ger.c_str();
    FxNode* node = FxNodeNew(tree, &group);
    FxNodeAppend(tree, node, tree->root);
    FxNodeData item{};
    item.kind = FX_NODE_EFFECT;
    item.texts[FX_LANG_ENG].label = effect.c_str();
    FxNodeAppend(tree, FxNodeNew(tree, &item), node);
  }
  return tree;
}

void MergeSections(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FxTree* tree = SectionsTree(sections);
    state.ResumeTiming();
    FxTreeMergeGroups(tree, tree->root);
    state.PauseTiming();
    // The root and one group for each name.
    if (FxNodeCountGroups(tree->root) != 1 + sections - sections / 10)
      state.SkipWithError("the merge joined the wrong groups");
    FxTreeFree(tree);
    state.ResumeTiming();
  }
  state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK(MergeSections)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = WithDefaultRepetitions(argc, argv);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
