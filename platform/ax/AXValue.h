// The accessibility interface's wrapped geometry values: a point, size, rectangle, range or
// error code in one platform object, as positions and sizes of windows travel.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "platform/ax/AXError.h"
#include "platform/cf/Object.h"
#include "platform/cf/Range.h"
#include "platform/cg/CGGeometry.h"

namespace platform::ax {

enum AXValueType : std::uint32_t {
    kAXValueIllegalType = 0,
    kAXValueCGPointType = 1,
    kAXValueCGSizeType = 2,
    kAXValueCGRectType = 3,
    kAXValueCFRangeType = 4,
    kAXValueAXErrorType = 5,
};

class AXValue final : public cf::Object {
public:
    using Payload = std::variant<cg::CGPoint, cg::CGSize, cg::CGRect, cf::CFRange, AXError>;

    static cf::CFTypeID staticTypeID();
    cf::CFTypeID typeID() const override { return staticTypeID(); }

    AXValueType type() const;
    const Payload& payload() const { return payload_; }

    // Same kind and the same numbers (a NaN equals a NaN, so equal values hash alike).
    bool isEqual(const cf::Object& other) const override;
    cf::CFHashCode hash() const override;
    std::string description() const override;

    struct Token {};
    AXValue(Token, Payload payload) : payload_(payload) {}

private:
    Payload payload_;
};

using AXValueRef = std::shared_ptr<const AXValue>;

cf::CFTypeID AXValueGetTypeID();

// A new value of kind `type` from the pointed-to value; null when `type` does not name the kind
// of the pointed-to value or the pointer is null.
AXValueRef AXValueCreate(AXValueType type, const cg::CGPoint* value);
AXValueRef AXValueCreate(AXValueType type, const cg::CGSize* value);
AXValueRef AXValueCreate(AXValueType type, const cg::CGRect* value);
AXValueRef AXValueCreate(AXValueType type, const cf::CFRange* value);
AXValueRef AXValueCreate(AXValueType type, const AXError* value);

// kAXValueIllegalType for a null value.
AXValueType AXValueGetType(const AXValueRef& value);

// Writes the value to `*out` and answers true when the value is of kind `type` and `out` points
// to that kind's C++ type; otherwise false and `*out` is untouched.
bool AXValueGetValue(const AXValueRef& value, AXValueType type, cg::CGPoint* out);
bool AXValueGetValue(const AXValueRef& value, AXValueType type, cg::CGSize* out);
bool AXValueGetValue(const AXValueRef& value, AXValueType type, cg::CGRect* out);
bool AXValueGetValue(const AXValueRef& value, AXValueType type, cf::CFRange* out);
bool AXValueGetValue(const AXValueRef& value, AXValueType type, AXError* out);

}  // namespace platform::ax
