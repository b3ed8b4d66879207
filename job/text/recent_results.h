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
    // The value kept for `key`, whose hash is `hash`; null if none is.
    const Value* find(const Key& key, std::uint64_t hash) const {
        const Places places = places_of(hash);
        const Place& first = places_[places.first];
        if (first.key == key && first.filled != 0) [[likely]]
            return &first.value;
        const Place& second = places_[places.second];
        if (second.key == key && second.filled != 0) return &second.value;
        return nullptr;
    }

    // `value` kept for `key`, which find() did not find.
    const Value& keep(const Key& key, std::uint64_t hash, const Value& value) {
        const Places places = places_of(hash);
        Place& first = places_[places.first];
        Place& second = places_[places.second];
        Place& place = first.filled <= second.filled ? first : second;
        place = {key, ++fills_, value};
        return place.value;
    }

    // The value of `key`: found, or made by `make()` and kept.
    template <class Make>
    const Value& of(const Key& key, std::uint64_t hash, Make&& make) {
        if (const Value* found = find(key, hash)) [[likely]]
            return *found;
        return keep(key, hash, make());
    }

   private:
    static constexpr unsigned kBits = __builtin_ctzll(kPlaces);
    struct Places {
        std::size_t first;
        std::size_t second;
    };
    static Places places_of(std::uint64_t hash) {
        const std::uint64_t mixed = (hash ^ hash >> 31) * 0x9E3779B97F4A7C15u;
        return {static_cast<std::size_t>(mixed >> (64 - kBits)),
                static_cast<std::size_t>(mixed >> (64 - 2 * kBits) & (kPlaces - 1))};
    }

    struct Place {
        Key key{};
        std::uint64_t filled = 0;  // the count of fills when it was filled; 0: never
        Value value{};
    };
    std::array<Place, kPlaces> places_{};
    std::uint64_t fills_ = 0;
};
