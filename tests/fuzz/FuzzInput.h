// The fuzzer's bytes read as a stream of choices: small integers, numbers that favour the values
// that break conversions (NaN, the infinities, the edges of the integer types), texts that may
// not be UTF-8, and picks from a list. An exhausted input answers zeros, so every target runs to
// its end on any input, the empty one included.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace fuzzing {

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    std::uint8_t byte() {
        if (bytes_.empty()) return 0;
        const std::uint8_t b = bytes_.front();
        bytes_ = bytes_.subspan(1);
        return b;
    }
    bool boolean() { return (byte() & 1) != 0; }

    // A whole number made of the next sizeof(T) bytes (little-endian; missing bytes are zero).
    template <class T>
    T integer() {
        std::uint64_t raw = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) raw |= std::uint64_t{byte()} << (8 * i);
        T value;
        std::memcpy(&value, &raw, sizeof(T));
        return value;
    }
    // A number in [0, bound); 0 when bound is 0.
    std::size_t below(std::size_t bound) {
        if (bound == 0) return 0;
        return bound <= 256 ? byte() % bound : integer<std::uint32_t>() % bound;
    }

    // A double that is often one of the values conversions get wrong, else any bit pattern.
    double number() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        static constexpr double special[] = {0.0,
                                             -0.0,
                                             1.0,
                                             -1.0,
                                             0.5,
                                             99.9,
                                             100.0,
                                             0.01,
                                             0.011,
                                             2.0,
                                             1e6,
                                             -1e6,
                                             1e300,
                                             -1e300,
                                             inf,
                                             -inf,
                                             std::numeric_limits<double>::quiet_NaN(),
                                             4294967295.0,
                                             4294967296.0,
                                             2147483647.0,
                                             2147483648.0,
                                             -2147483649.0,
                                             9223372036854775807.0,
                                             18446744073709551616.0,
                                             std::numeric_limits<double>::min(),
                                             std::numeric_limits<double>::denorm_min(),
                                             std::numeric_limits<double>::max()};
        const std::uint8_t choice = byte();
        if (choice < 128) return special[choice % std::size(special)];
        if (choice < 192) return static_cast<double>(integer<std::int16_t>());
        return integer<double>();
    }

    // Up to `maxLength` bytes, as given: any byte, so not always UTF-8.
    std::string text(std::size_t maxLength) {
        const std::size_t wanted = below(maxLength + 1);
        const std::size_t length = std::min(wanted, bytes_.size());
        std::string out(reinterpret_cast<const char*>(bytes_.data()), length);
        bytes_ = bytes_.subspan(length);
        return out;
    }
    // Mostly one of `known`, sometimes a text of its own (an unknown key, a near miss).
    std::string name(std::span<const std::string_view> known) {
        const std::size_t choice = byte();
        if (!known.empty() && choice < 224) return std::string(known[choice % known.size()]);
        return text(24);
    }

    template <class T>
    const T& pick(std::span<const T> options) {
        return options[below(options.size())];
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

// A check that holds whatever the input: a failure prints what was expected and aborts, which
// the fuzzer reports as a crash with its input.
inline void require(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace fuzzing
