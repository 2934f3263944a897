// A small linear congruential generator: the benchmarks' data is the same on every machine and run.
#pragma once

#include <cstdint>
#include <vector>

namespace varduna::bench {

class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((state_ >> 33) % bound);
    }
    template <class T>
    const T& pick(const std::vector<T>& items) { return items[next(static_cast<std::uint32_t>(items.size()))]; }

private:
    std::uint64_t state_;
};

}  // namespace varduna::bench
