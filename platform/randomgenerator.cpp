/*
 * Draws come from a 64-bit Mersenne Twister. The default constructor seeds it from the time of day
 * and the system entropy source. A fixed seed pins the sequence and turns every later reseed into
 * a no-op. next() turns one draw into a double, and digits() builds its text from draws of next().
 */
#include "platform/randomgenerator.h"

#include <chrono>

namespace tavrel {

RandomGenerator::RandomGenerator()
{
    seedFromTimeOfDay();
}

RandomGenerator::RandomGenerator(std::uint64_t fixedSeed) : engine_(fixedSeed), fixed_(true) {}

void RandomGenerator::seedFromTimeOfDay()
{
    if (fixed_)
        return;
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    // The nanoseconds since midnight go up to 8.64e13, which is more than 32 bits can hold, so the
    // seed takes both their low and their high halves. The four entropy words then set apart two
    // seeds taken at the same instant.
    const auto sinceMidnight = duration_cast<nanoseconds>(now % hours(24)).count();
    std::random_device entropy;
    std::seed_seq seed{static_cast<std::uint32_t>(sinceMidnight),
                       static_cast<std::uint32_t>(static_cast<std::uint64_t>(sinceMidnight) >> 32),
                       entropy(),
                       entropy(),
                       entropy(),
                       entropy()};
    engine_.seed(seed);
}

double RandomGenerator::next()
{
    // 53 random bits give every double of [0, 1) the same chance; never 1.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

std::string RandomGenerator::digits(std::size_t count)
{
    std::string text(count, '0');
    for (char& d : text) {
        int value = static_cast<int>(10 * next());
        d = static_cast<char>('0' + (value > 9 ? 9 : value));
    }
    return text;
}

}  // namespace tavrel
