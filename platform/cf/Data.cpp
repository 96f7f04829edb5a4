/*
 * Implements the byte-buffer object. The type ID is registered once, on first use. Factories move
 * or copy bytes into a shared immutable instance. Equality compares bytes one for one, the hash is
 * the standard string hash over those same bytes, and the description is lowercase hex.
 */
#include "platform/cf/Data.h"

#include <algorithm>
#include <string_view>

namespace platform::cf {

CFTypeID Data::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFData");
    return id;
}

CFTypeID CFDataGetTypeID() { return Data::staticTypeID(); }

DataRef makeData(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const Data>(Data::Token{}, std::move(bytes));
}

DataRef makeData(std::span<const std::uint8_t> bytes) {
    return makeData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

bool Data::isEqual(const Object& other) const {
    return bytes_ == static_cast<const Data&>(other).bytes_;
}

CFHashCode Data::hash() const {
    std::string_view view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    return std::hash<std::string_view>{}(view);
}

std::string Data::description() const {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "<";
    for (std::uint8_t b : bytes_) {
        // Each byte gives two digits, high nibble first, so the bytes {0x01, 0xff} print as
        // <01ff>.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out + ">";
}

}  // namespace platform::cf
