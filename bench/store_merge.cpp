// Reading a settings file of many sections, as a store with many installed packages is read:
// every section is a group named apart from the others except that each tenth repeats an
// earlier name, so the merge of equally named siblings both searches and joins. The time per
// read of 5,000 and 20,000 sections shows how the read grows with their number (there is no
// peer for this work).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_repetitions.h"
#include "engine/store/desc_reader.h"
#include "engine/store/fx_tree.h"

namespace {

std::string SettingsText(int sections) {
  std::string text = "ORV_SETTINGS\n";
  for (int i = 0; i < sections; ++i) {
    const int name = i % 10 == 9 ? i / 2 : i;
    text += "DIR { ENG_LABEL=\"Package " + std::to_string(name) + "\" GER_LABEL=\"Paket " + std::to_string(name) +
            "\" ITEM { ENG_LABEL=\"Effect " + std::to_string(i) + "\" FXSETTINGS { MODE_COLOR LEVEL=" +
            std::to_string(i % 256) + " } } }\n";
  }
  return text;
}

void ReadSections(benchmark::State& state) {
  const std::string text = SettingsText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FxTree* tree = FxTreeCreate();
    std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (!tree || !stream || DescReadStream(nullptr, "bench.dat", stream, tree) != 1) {
      state.SkipWithError("the settings text was not read");
      break;
    }
    std::fclose(stream);
    benchmark::DoNotOptimize(tree->root);
    FxTreeFree(tree);
  }
  state.counters["sections"] = static_cast<double>(state.range(0));
}
BENCHMARK(ReadSections)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = WithDefaultRepetitions(argc, argv);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
