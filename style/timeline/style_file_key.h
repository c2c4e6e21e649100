// Scrambled style files: the bytes of a plain file combined by XOR with a repeating key table,
// restarted at the key's first byte every key length bytes from the start of the file. The
// same operation scrambles and unscrambles.
//
// The key is part of the file format, not a secret: every scrambled style file of the module
// was made with it, and scrambling only keeps the files from being read as text. Its first
// byte has the top bit set and XML never begins with 0xBC, so no scrambled XML file begins
// with "<?xml", which is how readers tell plain style files from scrambled ones.
#pragma once

#include <cstddef>
#include <cstdint>

// The module's key table; *length := its length (1024).
const std::uint8_t* StyleFileKeyTable(std::uint32_t* length);
// destination[i] := key[i mod key_length] XOR source[i] for i below length. destination may be
// source. An empty key leaves the bytes as they are.
void UnscrambleBuffer(std::uint8_t* destination, const std::uint8_t* source, std::size_t length,
                      const std::uint8_t* key, std::uint32_t key_length);
