/*
 * Tests a yes or no switch kept as a registry value, read through a key object that must be opened
 * first. Each case imports a piece of registry text into a scratch registry and then asks for the
 * flag. Anything but exactly four bytes holding 1 reads as not set, and so does a missing or
 * closed key.
 */
#include "style/timeline/style_registry_key.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/com_fixture.h"

namespace {

const std::string kKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\pelaro Labs\\030625\\STY040419]\n";

bool SoundEffectsOff() {
  StyleRegistryKey key;
  // The outcome of Open is not looked at here, since reading through a key that did not open
  // answers false.
  key.Open();
  const bool set = key.IsFlagSet(kSoundEffectsDisable);
  key.Close();
  return set;
}

TEST(StyleRegistrySwitch, OnlyFourBytesHoldingOneSetIt) {
  struct Case {
    const char* value;  // the value's line, empty for no value
    bool set;
  };
  const Case cases[] = {
      {"", false},
      {"\"SoundEffectsDisable\"=dword:00000000", false},
      {"\"SoundEffectsDisable\"=dword:00000001", true},
      {"\"SoundEffectsDisable\"=dword:00000002", false},
      {"\"SoundEffectsDisable\"=dword:00000101", false},
      {"\"SoundEffectsDisable\"=hex:01,00,00,00", true},  // whatever the type
      {"\"SoundEffectsDisable\"=hex:01,00", false},
      {"\"SoundEffectsDisable\"=hex(b):01,00,00,00,00,00,00,00", false},
      {"\"SoundEffectsDisable\"=\"1\"", false},
      {"\"soundeffectsdisable\"=dword:00000001", true},  // names compare without case
      {"\"OtherSwitch\"=dword:00000001", false},
  };
  // The whole value is compared: 0x101 has a low byte of 1 and is still not set. Size counts as
  // well, so eight bytes holding 1 fail while the raw bytes 01,00,00,00 pass as a little-endian 1.
  for (const Case& c : cases) {
    // A new registry for each row keeps a value imported by an earlier row from answering for the
    // next.
    ScratchRegistry registry;
    ScratchRegistry::Import(kKey + c.value + "\n\n");
    EXPECT_EQ(SoundEffectsOff(), c.set) << c.value;
  }
}

TEST(StyleRegistrySwitch, MissingKeyOrClosedKeyReadsNotSet) {
  ScratchRegistry registry;
  EXPECT_FALSE(SoundEffectsOff());
  ScratchRegistry::Import(kKey + "\"SoundEffectsDisable\"=dword:00000001\n\n");
  StyleRegistryKey key;
  // The value is present and set at this point, so false can only come from the key not being
  // open.
  EXPECT_FALSE(key.IsFlagSet(kSoundEffectsDisable)) << "not opened";
  key.Open();
  EXPECT_TRUE(key.IsFlagSet(kSoundEffectsDisable));
  key.Close();
  EXPECT_FALSE(key.IsFlagSet(kSoundEffectsDisable));
}

}  // namespace
