// The transition module's binding to the engine, against fake engine libraries built in the
// tree. A failed load is not tried again for the rest of the process, so CTest runs every case
// in a process of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "binding_fixture.h"
#include "platform/win/modules.h"

namespace {

using LastCallFn = const char* (*)();

// Asks the bound engine itself for its note of the last call, through an export the fake engines
// add. The text is copied into a string, so comparisons go by content and the result outlives an
// unload. An engine without the export gives an empty string.
std::string LastCall() {
  const auto fn = reinterpret_cast<LastCallFn>(GetProcAddress(EngineModuleHandle(), "FakeEngine_LastCall"));
  return fn ? fn() : "";
}

// The address in decimal, the form in which the fake engine notes pointer arguments.
std::string Id(const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); }

// While the engine is not bound every wrapper answers its fixed value and calls nothing.
void ExpectUnbound() {
  // Made-up handles that point at nothing: a wrapper that used one instead of returning early
  // would likely crash the test.
  const auto fx = reinterpret_cast<FxHandle>(0x10);
  const auto gui = reinterpret_cast<GuiHandle>(0x20);
  char buffer[16];
  EXPECT_EQ(EngineModuleHandle(), nullptr);
  EXPECT_EQ(EngineNewFx(), nullptr);
  EngineFreeFx(fx);
  EXPECT_EQ(EngineObtainFx(fx, buffer, 16), 0);
  EngineReleaseFx(fx);
  EXPECT_EQ(EngineBeginRenderFxDef(fx), 0);
  EXPECT_EQ(EngineSetRenderFxInput(fx, nullptr), 0);
  EXPECT_EQ(EngineSetRenderFxOutput(fx, nullptr), 0);
  EXPECT_EQ(EngineSetRenderFxInfo(fx, nullptr), 0);
  EXPECT_EQ(EngineRenderFx(fx), 0);
  EXPECT_EQ(EngineNewGui(), nullptr);
  EngineFreeGui(gui);
  EXPECT_EQ(EngineSetGuiFx(gui, buffer, 16), 0);
  EXPECT_EQ(EngineDlgTmplateGui(gui), nullptr);
  EXPECT_EQ(EngineDlgTmplateGui2(gui, 1), nullptr);
  EXPECT_EQ(EngineDlgProc(gui, nullptr, 1, 2, 3), 0);
  // Not every fixed answer is zero: this one, EngineGetNumOfStoreFx and EngineGetStoreFx give -1,
  // while EngineGetStoreFxName gives 0.
  EXPECT_EQ(EngineGetGuiFx(gui, buffer, 16), -1);
  EXPECT_EQ(EngineGetGuiFxGernerationID(gui), 0u);
  EXPECT_EQ(EngineGetNumOfStoreFx(fx), -1);
  EXPECT_EQ(EngineGetStoreFx(fx, 0, buffer, 16), -1);
  EXPECT_EQ(EngineGetStoreFxName(fx, 0, buffer, 16), 0);
  EXPECT_EQ(EngineSetStoreFxType(fx, 2), 0);
  EXPECT_EQ(EngineObtainFxByNameA(fx, "x"), 0);
  EXPECT_EQ(EngineSetGuiNtCallback(gui, nullptr), 0);
  EngineSetGuiUsrData(gui, 1);
  EXPECT_EQ(EngineGetGuiUsrData(gui), 0u);
  EXPECT_EQ(EngineSetGuiPreview(gui, nullptr), 0);
  EXPECT_EQ(EngineGetGuiBoolData(gui, 1), 0);
  EngineTouchGuiFx(gui);
}

// A refused engine: loaded once, freed again, nothing bound, and not tried again even once
// the registry names a good engine.
void ExpectRefusedOnce(const char* refused) {
  // The exact totals below hold only if nothing was loaded earlier in the process. Attach and
  // detach at 1 each show that the library really was mapped and run before it was turned down,
  // rather than rejected unopened.
  EXPECT_EQ(EngineLoad(), 0);
  EXPECT_EQ(Counts().loads, 1);
  EXPECT_EQ(Counts().frees, 1);
  EXPECT_EQ(Attaches(), 1);
  EXPECT_EQ(Detaches(), 1);
  EXPECT_FALSE(Mapped(refused));
  ExpectUnbound();
  EngineUnload();  // an object whose load failed still lets go
  EXPECT_EQ(Counts().frees, 1);

  // From here on a fresh attempt would succeed, so a result of 0 can come only from the remembered
  // failure. The unchanged key count shows that the registry is not even opened again.
  NameEngine(WindowsPath(ORV_FAKE_ENGINE));
  EXPECT_EQ(EngineLoad(), 0) << "a failed attempt is not repeated";
  EXPECT_EQ(Counts().key_opens, 1);
  EXPECT_EQ(Counts().value_reads, 1);
  EXPECT_EQ(Counts().loads, 1);
  EXPECT_FALSE(Mapped(ORV_FAKE_ENGINE));
}

// GoogleTest builds a new fixture for each test, so each case begins with its own scratch registry
// and must name an engine before it loads one. The counters and the binding's state lie outside
// the fixture and are not renewed with it.
class Binding : public ::testing::Test {
 protected:
  ScratchRegistry registry_;
};

TEST_F(Binding, VersionOtherThanTwoIsRefused) {
  NameEngine(WindowsPath(ORV_FAKE_ENGINE_V3));
  ExpectRefusedOnce(ORV_FAKE_ENGINE_V3);
}

TEST_F(Binding, EngineWithoutOneExportIsRefused) {
  NameEngine(WindowsPath(ORV_FAKE_ENGINE_PARTIAL));
  ExpectRefusedOnce(ORV_FAKE_ENGINE_PARTIAL);
}

TEST_F(Binding, GoodEngineWithEveryWrapperReachingIt) {
  NameEngine(WindowsPath(ORV_FAKE_ENGINE));
  ASSERT_NE(EngineLoad(), 0);
  ASSERT_TRUE(Mapped(ORV_FAKE_ENGINE));
  EXPECT_NE(EngineModuleHandle(), nullptr);

  // These appear in the engine's notes as decimals: 0x10 as 16 and 0x20 as 32.
  const auto fx = reinterpret_cast<FxHandle>(0x10);
  const auto gui = reinterpret_cast<GuiHandle>(0x20);
  char buffer[16];
  RenderFxInput input{};
  RenderFxOutput output{};
  RenderFxInfo info{};
  GuiPreviewInfo preview{};
  const char* path = "Group\\Effect";
  const std::string b = Id(buffer);
  // Each wrapper that returns something is expected to give a different value, so one wired to the
  // wrong export shows up in the result as well as in the note. The void wrappers are judged by
  // the note alone. Only the last call is kept, so LastCall must follow each wrapper directly.
  EXPECT_EQ(EngineNewFx(), reinterpret_cast<FxHandle>(0x1000));
  EXPECT_EQ(LastCall(), "NewFx");
  EngineFreeFx(fx);
  EXPECT_EQ(LastCall(), "FreeFx 16");
  EXPECT_EQ(EngineObtainFx(fx, buffer, 16), 3);
  EXPECT_EQ(LastCall(), "ObtainFx 16 " + b + " 16");
  EngineReleaseFx(fx);
  EXPECT_EQ(LastCall(), "ReleaseFx 16");
  EXPECT_EQ(EngineBeginRenderFxDef(fx), 5);
  EXPECT_EQ(LastCall(), "BeginRenderFxDef 16");
  EXPECT_EQ(EngineSetRenderFxInput(fx, &input), 6);
  EXPECT_EQ(LastCall(), "SetRenderFxInput 16 " + Id(&input));
  EXPECT_EQ(EngineSetRenderFxOutput(fx, &output), 7);
  EXPECT_EQ(LastCall(), "SetRenderFxOutput 16 " + Id(&output));
  EXPECT_EQ(EngineSetRenderFxInfo(fx, &info), 8);
  EXPECT_EQ(LastCall(), "SetRenderFxInfo 16 " + Id(&info));
  EXPECT_EQ(EngineRenderFx(fx), 9);
  EXPECT_EQ(LastCall(), "RenderFx 16");
  EXPECT_EQ(EngineNewGui(), reinterpret_cast<GuiHandle>(0x2000));
  EXPECT_EQ(LastCall(), "NewGui");
  EngineFreeGui(gui);
  EXPECT_EQ(LastCall(), "FreeGui 32");
  EXPECT_EQ(EngineSetGuiFx(gui, buffer, 12), 12);
  EXPECT_EQ(LastCall(), "SetGuiFx 32 " + b + " 12");
  EXPECT_EQ(EngineDlgTmplateGui(gui), reinterpret_cast<const void*>(0x3000));
  EXPECT_EQ(LastCall(), "DlgTmplateGui 32");
  EXPECT_EQ(EngineDlgTmplateGui2(gui, 1), reinterpret_cast<const void*>(0x3001));
  EXPECT_EQ(LastCall(), "DlgTmplateGui2 32 1");
  // Four different arguments reveal any swap: 0x40 is noted as 64 and 0x111 as 273, and -8 must
  // arrive with its sign.
  EXPECT_EQ(EngineDlgProc(gui, reinterpret_cast<HANDLE>(0x40), 0x111, 7, -8), 15);
  EXPECT_EQ(LastCall(), "DlgProc 32 64 273 7 -8");
  EXPECT_EQ(EngineGetGuiFx(gui, buffer, 16), 16);
  EXPECT_EQ(LastCall(), "GetGuiFx 32 " + b + " 16");
  EXPECT_EQ(EngineGetGuiFxGernerationID(gui), 17u);
  EXPECT_EQ(LastCall(), "GetGuiFxGernerationID 32");
  EXPECT_EQ(EngineGetNumOfStoreFx(fx), 18);
  EXPECT_EQ(LastCall(), "GetNumOfStoreFx 16");
  EXPECT_EQ(EngineGetStoreFx(fx, 4, buffer, 16), 19);
  EXPECT_EQ(LastCall(), "GetStoreFx 16 4 " + b + " 16");
  EXPECT_EQ(EngineGetStoreFxName(fx, 5, buffer, 16), 20);
  EXPECT_EQ(LastCall(), "GetStoreFxName 16 5 " + b + " 16");
  EXPECT_EQ(EngineSetStoreFxType(fx, 2), 21);
  EXPECT_EQ(LastCall(), "SetStoreFxType 16 2");
  EXPECT_EQ(EngineObtainFxByNameA(fx, path), 22);
  EXPECT_EQ(LastCall(), "ObtainFxByNameA 16 " + Id(path));
  // A lambda without captures converts to the plain function pointer wanted here. The note ends in
  // 1 instead of an address, so no Id is needed.
  EXPECT_EQ(EngineSetGuiNtCallback(gui, [](GuiHandle, std::int32_t, void*) -> std::int32_t { return 0; }), 23);
  EXPECT_EQ(LastCall(), "SetGuiNtCallback 32 1");
  EngineSetGuiUsrData(gui, 99);
  EXPECT_EQ(LastCall(), "SetGuiUsrData 32 99");
  EXPECT_EQ(EngineGetGuiUsrData(gui), 25u);
  EXPECT_EQ(LastCall(), "GetGuiUsrData 32");
  EXPECT_EQ(EngineSetGuiPreview(gui, &preview), 26);
  EXPECT_EQ(LastCall(), "SetGuiPreview 32 " + Id(&preview));
  EXPECT_EQ(EngineGetGuiBoolData(gui, 3), 27);
  EXPECT_EQ(LastCall(), "GetGuiBoolData 32 3");
  EngineTouchGuiFx(gui);
  EXPECT_EQ(LastCall(), "TouchGuiFx 32");

  // One load was made, so one unload lets the library go. The wrappers must then return to their
  // fixed answers; a function pointer kept from the binding would lead into unmapped code.
  EngineUnload();
  EXPECT_FALSE(Mapped(ORV_FAKE_ENGINE));
  ExpectUnbound();
}

// Loads and unloads are counted in pairs: two loads map the library once, and only the second
// unload frees it. The third unload must not push the count below zero, or the load after it would
// go wrong.
TEST_F(Binding, HeldUntilTheLastObjectLetsGoThenLoadedAgain) {
  NameEngine(WindowsPath(ORV_FAKE_ENGINE));
  ASSERT_NE(EngineLoad(), 0);
  ASSERT_NE(EngineLoad(), 0);
  EXPECT_EQ(Counts().value_reads, 1) << "the second object finds the engine bound";
  EXPECT_EQ(Counts().loads, 1);
  EngineUnload();
  EXPECT_TRUE(Mapped(ORV_FAKE_ENGINE)) << "one object still holds it";
  EXPECT_EQ(Counts().frees, 0);
  EngineUnload();
  EXPECT_FALSE(Mapped(ORV_FAKE_ENGINE));
  EXPECT_EQ(Counts().frees, 1);
  EXPECT_EQ(Detaches(), 1);
  EngineUnload();
  EXPECT_EQ(Counts().frees, 1) << "letting go of an unloaded engine does nothing";

  // Unlike a refused attempt, a completed load and release leaves the binding ready to start
  // afresh, so the registry is read a second time and every total goes from 1 to 2.
  ASSERT_NE(EngineLoad(), 0) << "freeing the engine arms the next load";
  EXPECT_EQ(Counts().key_opens, 2);
  EXPECT_EQ(Counts().value_reads, 2);
  EXPECT_EQ(Counts().loads, 2);
  EXPECT_EQ(Attaches(), 2);
  EngineUnload();
  EXPECT_FALSE(Mapped(ORV_FAKE_ENGINE));
}

// A missing registry entry uses up the single attempt just as a refused library does, even though
// the loader was never reached.
TEST_F(Binding, MissingValueIsNotReadAgain) {
  EXPECT_EQ(EngineLoad(), 0);
  // The open is counted before it is passed on, so a failed one counts too.
  EXPECT_EQ(Counts().key_opens, 1);
  EXPECT_EQ(Counts().value_reads, 0) << "the key is missing";
  NameEngine(WindowsPath(ORV_FAKE_ENGINE));
  EXPECT_EQ(EngineLoad(), 0);
  EXPECT_EQ(Counts().key_opens, 1);
  EXPECT_EQ(Counts().loads, 0);
}

// The value is read into 1024 bytes with room kept for the terminator: 1023 characters and
// their zero do not fit, and nothing is loaded from a cut path.
TEST_F(Binding, PathThatDoesNotFitIsRefused) {
  // "C:\" is 3 characters, so with 1020 letters the path has 1023, and 1024 bytes with its zero.
  // That equals the whole buffer and is one byte too many, since one is held back.
  NameEngine("C:\\" + std::string(1020, 'a'));
  EXPECT_EQ(EngineLoad(), 0);
  EXPECT_EQ(Counts().value_reads, 1);
  EXPECT_EQ(Counts().loads, 0);
}

TEST_F(Binding, LongestPathThatFitsIsLoaded) {
  // One letter fewer: 3 + 1019 = 1022 characters, 1023 bytes with the zero, which just fits.
  // EngineLoad returns 0 here as in the case above, so only the load count tells a path that was
  // tried from one that was refused.
  NameEngine("C:\\" + std::string(1019, 'a'));
  EXPECT_EQ(EngineLoad(), 0) << "no such file";
  EXPECT_EQ(Counts().loads, 1) << "1022 characters fit and are tried";
}

// The engine is named by its full path: a bare name is not looked for in the working
// directory or along the loader's search path.
TEST_F(Binding, RelativePathIsNotSearched) {
  NameEngine("liborv_fake_engine.so");
  // The value is read once but the loader is never called, so the refusal comes from the form of
  // the path and not from a failed search.
  EXPECT_EQ(EngineLoad(), 0);
  EXPECT_EQ(Counts().value_reads, 1);
  EXPECT_EQ(Counts().loads, 0);
}

// The engine library of the tree answers version 2 and exports all 29 functions: it is bound.
TEST_F(Binding, EngineLibraryOfTheTree) {
  NameEngine(WindowsPath(ORV_ENGINE_LIBRARY));
  ASSERT_NE(EngineLoad(), 0);
  EXPECT_TRUE(Mapped(ORV_ENGINE_LIBRARY));
  const FxHandle fx = EngineNewFx();
  ASSERT_NE(fx, nullptr);
  // This engine accepts a null record of size 0 and answers 1. What was obtained is released
  // before the handle itself is freed, and both happen while the engine is still bound, as the
  // wrappers do nothing after the unload.
  EXPECT_EQ(EngineObtainFx(fx, nullptr, 0), 1);
  EngineReleaseFx(fx);
  EngineFreeFx(fx);
  EngineUnload();
  EXPECT_FALSE(Mapped(ORV_ENGINE_LIBRARY));
}

}  // namespace
