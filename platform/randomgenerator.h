#pragma once
// The pseudo-random generator of key draws and mosaic band sizes.
// A lock reseeds it from the clock; two locks in the same second still draw
// different keys because the seed mixes the time of day in nanoseconds with
// the system's entropy source.

#include <cstdint>
#include <random>
#include <string>

namespace tavrel {

class RandomGenerator {
public:
    // Seeded from the clock; every seedFromTimeOfDay() reseeds.
    RandomGenerator();
    // A fixed sequence for tests: seedFromTimeOfDay() then changes nothing.
    explicit RandomGenerator(std::uint64_t fixedSeed);

    void seedFromTimeOfDay();

    // A uniform random number in [0, 1).
    double next();

    // count random digits, each the integer part of 10 times next().
    std::string digits(std::size_t count);

private:
    std::mt19937_64 engine_;
    bool fixed_ = false;
};

}  // namespace tavrel
