// The platform's data object: an immutable byte buffer (remote tokens, encoded values).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/cf/Object.h"

namespace platform::cf {

// The bytes are fixed at construction and exposed only as a read-only span, so one instance can be
// shared by every reference to it.
class Data final : public Object {
public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    CFIndex length() const { return static_cast<CFIndex>(bytes_.size()); }

    bool isEqual(const Object& other) const override;
    CFHashCode hash() const override;
    std::string description() const override;

    struct Token {};
    // The token type is public so that make_shared can reach this constructor; makeData builds
    // every instance through it.
    Data(Token, std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

private:
    std::vector<std::uint8_t> bytes_;
};

using DataRef = std::shared_ptr<const Data>;
using CFDataRef = DataRef;

CFTypeID CFDataGetTypeID();
DataRef makeData(std::vector<std::uint8_t> bytes);
DataRef makeData(std::span<const std::uint8_t> bytes);
// A null reference reads as zero length rather than failing.
inline CFIndex CFDataGetLength(const DataRef& data) { return data ? data->length() : 0; }

}  // namespace platform::cf
