// Random numbers for the media selection: 50 seeds over one subtractive generator (Knuth's,
// with a 55-entry table) shared by every RandomStreams of the module. A draw through a
// negative seed, or the very first draw of the module, seeds the shared generator from that
// seed's magnitude and turns the seed into 31; every other draw continues the shared
// sequence. The seeds and the choice of seed come from the C runtime's rand, so a production
// repeats for the same rand seed and the same draws.
#pragma once

#include <cstdint>
#include <vector>

class RandomStreams {
 public:
  static constexpr int kStreams = 50;

  // Each seed := -rand(), -32767 to 0.
  RandomStreams();

  // A draw in [0, 1) through seed number rand() mod 50.
  double Next();
  // lo + Next() x (hi - lo), stored as a float: hi itself may come out.
  float Uniform(float lo, float hi);

 private:
  std::vector<std::int32_t> seeds_;
};
