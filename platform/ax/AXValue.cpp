/*
 * Holds one of five geometry or error payloads in a variant and maps the variant's index to its
 * AXValueType. Creation and reading go through one template each, which check the requested kind
 * against the kind of the overload's C++ type. Equality and hashing visit the payload with a
 * comparison where NaN equals NaN and -0 equals +0. Creation also asks the installed backend,
 * which may refuse a kind; with no backend installed, values are always made.
 */
#include "platform/ax/AXValue.h"

#include <bit>
#include <cmath>
#include <functional>

#include "platform/ax/Backend.h"

namespace platform::ax {

namespace {

// Doubles compared so that NaN equals NaN and -0 equals +0, and hashed to match.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The hash must agree with same(). Every NaN gets one fixed code and both zeros get 0, because
// their bit patterns differ: -0.0 has the sign bit set, so hashing its bits would split it from
// +0.0.
cf::CFHashCode hashOf(double d) {
    if (std::isnan(d)) return 0x7ff8;
    if (d == 0.0) return 0;
    return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(d));
}

// Visited on both payloads at once. Matching kinds compare field by field. The catch-all template
// answers false for differing kinds, for example a point against a size.
struct PayloadEqual {
    bool operator()(const cg::CGPoint& a, const cg::CGPoint& b) const {
        return same(a.x, b.x) && same(a.y, b.y);
    }
    bool operator()(const cg::CGSize& a, const cg::CGSize& b) const {
        return same(a.width, b.width) && same(a.height, b.height);
    }
    bool operator()(const cg::CGRect& a, const cg::CGRect& b) const {
        return (*this)(a.origin, b.origin) && (*this)(a.size, b.size);
    }
    bool operator()(const cf::CFRange& a, const cf::CFRange& b) const { return a == b; }
    bool operator()(AXError a, AXError b) const { return a == b; }
    template <class A, class B>
    bool operator()(const A&, const B&) const {
        return false;
    }
};

// Mirrors PayloadEqual field by field, so values that compare equal hash alike. A rect combines
// the hashes of its origin and its size.
struct PayloadHash {
    cf::CFHashCode operator()(const cg::CGPoint& p) const {
        return cf::hashCombine(hashOf(p.x), hashOf(p.y));
    }
    cf::CFHashCode operator()(const cg::CGSize& s) const {
        return cf::hashCombine(hashOf(s.width), hashOf(s.height));
    }
    cf::CFHashCode operator()(const cg::CGRect& r) const {
        return cf::hashCombine((*this)(r.origin), (*this)(r.size));
    }
    cf::CFHashCode operator()(const cf::CFRange& r) const {
        return cf::hashCombine(std::hash<cf::CFIndex>{}(r.location),
                               std::hash<cf::CFIndex>{}(r.length));
    }
    cf::CFHashCode operator()(AXError e) const { return std::hash<AXError>{}(e); }
};

// A null pointer or a mismatched kind gives null. For example, AXValueCreate(kAXValueCGSizeType,
// &point) fails because this overload expects kAXValueCGPointType. The backend can refuse only
// when one is installed.
template <class T>
AXValueRef create(AXValueType type, AXValueType expected, const T* value) {
    if (!value || type != expected) return nullptr;
    if (auto backend = installedBackend(); backend && !backend->createsValue(type)) return nullptr;
    return std::make_shared<const AXValue>(AXValue::Token{}, AXValue::Payload(*value));
}

// The requested kind, the overload's kind and the stored kind must all agree before std::get runs,
// so it cannot throw. `*out` is written only on success.
template <class T>
bool get(const AXValueRef& value, AXValueType type, AXValueType expected, T* out) {
    if (!value || !out || type != expected || value->type() != expected) return false;
    *out = std::get<T>(value->payload());
    return true;
}

}  // namespace

// Registered once, on the first call; every later call returns the same id.
cf::CFTypeID AXValue::staticTypeID() {
    static const cf::CFTypeID id = cf::registerTypeID("AXValue");
    return id;
}

cf::CFTypeID AXValueGetTypeID() { return AXValue::staticTypeID(); }

// The cases follow the order of the alternatives in Payload, so reordering the variant means
// changing this switch. A valueless variant reports variant_npos and falls through to
// kAXValueIllegalType.
AXValueType AXValue::type() const {
    switch (payload_.index()) {
        case 0:
            return kAXValueCGPointType;
        case 1:
            return kAXValueCGSizeType;
        case 2:
            return kAXValueCGRectType;
        case 3:
            return kAXValueCFRangeType;
        case 4:
            return kAXValueAXErrorType;
    }
    return kAXValueIllegalType;
}

bool AXValue::isEqual(const cf::Object& other) const {
    // `other` is cast without a check, so the caller must pass an AXValue.
    return std::visit(PayloadEqual{}, payload_, static_cast<const AXValue&>(other).payload_);
}

cf::CFHashCode AXValue::hash() const {
    // The variant index is mixed in, so the kind takes part in the hash just as it does in
    // equality.
    return cf::hashCombine(payload_.index(), std::visit(PayloadHash{}, payload_));
}

std::string AXValue::description() const {
    struct Describe {
        std::string operator()(const cg::CGPoint& p) const { return "point " + cg::describe(p); }
        std::string operator()(const cg::CGSize& s) const { return "size " + cg::describe(s); }
        std::string operator()(const cg::CGRect& r) const { return "rect " + cg::describe(r); }
        std::string operator()(const cf::CFRange& r) const {
            return "range (" + std::to_string(r.location) + ", " + std::to_string(r.length) + ")";
        }
        std::string operator()(AXError e) const { return "error " + describeAXError(e); }
    };
    // For example, a range with location 2 and length 5 reads "<AXValue range (2, 5)>".
    return "<AXValue " + std::visit(Describe{}, payload_) + ">";
}

AXValueRef AXValueCreate(AXValueType type, const cg::CGPoint* value) {
    return create(type, kAXValueCGPointType, value);
}
AXValueRef AXValueCreate(AXValueType type, const cg::CGSize* value) {
    return create(type, kAXValueCGSizeType, value);
}
AXValueRef AXValueCreate(AXValueType type, const cg::CGRect* value) {
    return create(type, kAXValueCGRectType, value);
}
AXValueRef AXValueCreate(AXValueType type, const cf::CFRange* value) {
    return create(type, kAXValueCFRangeType, value);
}
AXValueRef AXValueCreate(AXValueType type, const AXError* value) {
    return create(type, kAXValueAXErrorType, value);
}

AXValueType AXValueGetType(const AXValueRef& value) {
    // A null value counts as illegal rather than as an error.
    return value ? value->type() : kAXValueIllegalType;
}

bool AXValueGetValue(const AXValueRef& value, AXValueType type, cg::CGPoint* out) {
    return get(value, type, kAXValueCGPointType, out);
}
bool AXValueGetValue(const AXValueRef& value, AXValueType type, cg::CGSize* out) {
    return get(value, type, kAXValueCGSizeType, out);
}
bool AXValueGetValue(const AXValueRef& value, AXValueType type, cg::CGRect* out) {
    return get(value, type, kAXValueCGRectType, out);
}
bool AXValueGetValue(const AXValueRef& value, AXValueType type, cf::CFRange* out) {
    return get(value, type, kAXValueCFRangeType, out);
}
bool AXValueGetValue(const AXValueRef& value, AXValueType type, AXError* out) {
    return get(value, type, kAXValueAXErrorType, out);
}

}  // namespace platform::ax
