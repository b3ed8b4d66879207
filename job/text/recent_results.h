#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The results of a costly step for the keys seen last, as terminal text
// asks for the same few styles over and over. Each key has two places, by
// two parts of one hash, and a new key takes the one filled longer ago:
// two keys used by turns that share one place keep the other each, where a
// table of one place a key would make both miss at every use.
template <class Key, class Value, std::size_t kPlaces>
class RecentResults {
    static_assert(kPlaces >= 2 && (kPlaces & (kPlaces - 1)) == 0, "a power of two");

   public:
    // The value of `key`, whose hash is `hash`; `make()` makes it where it
    // is not kept.
    template <class Make>
    const Value& of(const Key& key, std::uint64_t hash, Make&& make) {
        const std::uint64_t mixed = (hash ^ hash >> 31) * 0x9E3779B97F4A7C15u;
        Place& first = places_[mixed >> (64 - kBits)];
        Place& second = places_[mixed >> (64 - 2 * kBits) & (kPlaces - 1)];
        // Both looked at, the one that holds the key chosen without a jump:
        // which of them holds it changes from key to key.
        const bool in_first = first.key == key && first.filled != 0;
        const bool in_second = second.key == key && second.filled != 0;
        if (!(in_first | in_second)) [[unlikely]]
            return fill(first.filled <= second.filled ? first : second, key, make);
        return (in_first ? first : second).value;
    }

   private:
    struct Place;
    template <class Make>
    [[gnu::noinline]] const Value& fill(Place& place, const Key& key, Make& make) {
        place = {key, ++fills_, make()};
        return place.value;
    }

    static constexpr unsigned kBits = __builtin_ctzll(kPlaces);
    struct Place {
        Key key{};
        std::uint64_t filled = 0;  // the count of fills when it was filled; 0: never
        Value value{};
    };
    std::array<Place, kPlaces> places_{};
    std::uint64_t fills_ = 0;
};
