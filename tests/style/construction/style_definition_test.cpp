// The two styles end to end against the test host: their definitions in the construction
// objects, and the timelines they make from two productions, pinned per style and seed.
#include <gtest/gtest.h>

#include "style/definitions/kelvane_a.h"
#include "style/definitions/kelvane_b.h"
#include "style_fixture.h"

namespace {

void ExpectStyleBaseline(const std::string& name, const std::string& text) {
  ExpectBaselineIn("tests/style/construction/baselines", name, text);
}

struct StyleCase {
  const char* name;
  winplat::ComPtr<IPLStyle> (*make)();
};

const StyleCase kStyles[] = {
    {"a", [] { return NewStyle<Kelvane_A>(kStylePathA); }},
    {"b", [] { return NewStyle<Kelvane_B>(kStylePathB); }},
};

using StyleDefinitionTest = StyleTest;

// The same seed gives the same timeline: each style over each production, made twice by two
// objects, is the one pinned.
TEST_F(StyleDefinitionTest, GoldenTimelines) {
  for (const StyleCase& s : kStyles) {
    for (int production = 0; production < 2; ++production) {
      SCOPED_TRACE(std::string(s.name) + " over production " + std::to_string(production));
      std::string first;
      for (int run = 0; run < 2; ++run) {
        testhost::TestHost host(GoldenProduction(production));
        winplat::ComPtr<IPLStyle> style = s.make();
        ASSERT_EQ(style->Initialize(), S_OK);
        ASSERT_EQ(style->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
        const std::string text = BuildXtl(style.Get(), host);
        if (run == 0)
          first = text;
        else
          EXPECT_EQ(text, first) << "the same seed, another timeline";
      }
      ExpectStyleBaseline(std::string("style_") + s.name + "_production" + std::to_string(production) + ".xtl",
                          first);
    }
  }
}

}  // namespace
