#pragma once

#include <random>
#include <utility>
#include <vector>

/// Small utilities over lists.
class ListExtensions {
public:
    /// Appends `a`, `b` and `c`, in that order.
    template <class T>
    static void Add3(std::vector<T>& list, T a, T b, T c) {
        list.push_back(std::move(a));
        list.push_back(std::move(b));
        list.push_back(std::move(c));
    }

    /// Reorders `list` in place: while n > 1, swap item n − 1 with a random item in [0, n).
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        for (auto n = list.size(); n > 1; --n) {
            const auto k = std::uniform_int_distribution<std::size_t>(0, n - 1)(rng());
            std::swap(list[k], list[n - 1]);
        }
    }

private:
    /// The shared generator, seeded from the clock at first use.
    static std::mt19937& rng();
};
