/*
 * Exercises the shared object model: type IDs and their descriptions, and CFEqual and CFHash
 * across strings, data, arrays, dictionaries, dates and booleans. It also covers image identity
 * and the checks on image creation, dictionary construction and lookup, typed array views, and
 * date conversion. Objects are made through the make factories and compared only through the free
 * functions. The tests therefore pin down the rules those functions keep for each type, null
 * references included.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/cf/CF.h"

namespace cf = platform::cf;

namespace {

TEST(Object, EachTypeHasItsOwnTypeIDAndName) {
    const std::pair<cf::TypeRef, cf::CFTypeID> objects[] = {
        {cf::makeNumber(1), cf::CFNumberGetTypeID()},
        {cf::makeString("a"), cf::CFStringGetTypeID()},
        {cf::booleanTrue(), cf::CFBooleanGetTypeID()},
        {cf::makeData(std::vector<std::uint8_t>{1}), cf::CFDataGetTypeID()},
        {cf::makeArray({}), cf::CFArrayGetTypeID()},
        {cf::makeDictionary(std::vector<cf::Dictionary::Entry>{}), cf::CFDictionaryGetTypeID()},
        {cf::makeDate(0.0), cf::CFDateGetTypeID()},
        {cf::null(), cf::CFNullGetTypeID()},
        {cf::Image::filled(1, 1, {}), cf::CGImageGetTypeID()},
    };
    // Each type must have a nonzero ID that no other listed type shares; insert reports false for
    // a value already in the set, which catches a repeat.
    std::unordered_set<cf::CFTypeID> seen;
    for (const auto& [object, typeID] : objects) {
        SCOPED_TRACE(cf::CFCopyTypeIDDescription(typeID));
        EXPECT_NE(typeID, 0u);
        EXPECT_EQ(cf::CFGetTypeID(object), typeID);
        EXPECT_TRUE(seen.insert(typeID).second);
    }
    EXPECT_EQ(cf::CFCopyTypeIDDescription(cf::CFStringGetTypeID()), "CFString");
    // A null reference has type ID 0, which is why every real ID above must differ from 0.
    EXPECT_EQ(cf::CFGetTypeID(nullptr), 0u);
}

TEST(Object, EqualValuesOfEachTypeAreCFEqualAndHashAlike) {
    struct Case {
        const char* name;
        cf::TypeRef a, b, different;
    };
    auto bytes = [](std::vector<std::uint8_t> v) { return cf::makeData(std::move(v)); };
    // Each row gives two equal objects and a third that differs in one way: a letter's case, byte
    // order, element order, or one value. The array row also relies on 1 and 1.0 being equal
    // numbers.
    const Case cases[] = {
        {"string", cf::makeString("Inbox"), cf::makeString("Inbox"), cf::makeString("inbox")},
        {"data", bytes({1, 2}), bytes({1, 2}), bytes({2, 1})},
        {"array", cf::makeArray({cf::makeNumber(1), cf::makeString("x")}),
         cf::makeArray({cf::makeNumber(1.0), cf::makeString("x")}),
         cf::makeArray({cf::makeString("x"), cf::makeNumber(1)})},
        {"dictionary in another order",
         cf::makeDictionary({{"X", cf::makeNumber(1)}, {"Y", cf::makeNumber(2)}}),
         cf::makeDictionary({{"Y", cf::makeNumber(2)}, {"X", cf::makeNumber(1)}}),
         cf::makeDictionary({{"X", cf::makeNumber(1)}, {"Y", cf::makeNumber(3)}})},
        {"date", cf::makeDate(10.5), cf::makeDate(10.5), cf::makeDate(10.25)},
        {"boolean", cf::makeBoolean(true), cf::booleanTrue(), cf::booleanFalse()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(cf::CFEqual(c.a, c.b));
        EXPECT_EQ(cf::CFHash(c.a), cf::CFHash(c.b));
        EXPECT_FALSE(cf::CFEqual(c.a, c.different));
        // No object equals a null reference, yet two nulls are equal, as checked below.
        EXPECT_FALSE(cf::CFEqual(c.a, nullptr));
    }
    EXPECT_TRUE(cf::CFEqual(nullptr, nullptr));
}

// Images compare by identity, not by pixels. Copying the ref shares one object, while a second
// image with the same pixels is still unequal.
TEST(Object, ImagesCompareByIdentityAndCopiesShareOneBitmap) {
    cf::CGImageRef image = cf::Image::filled(2, 2, {1, 2, 3, 255});
    cf::CGImageRef copy = image;
    EXPECT_EQ(copy.get(), image.get());
    EXPECT_TRUE(cf::CFEqual(image, copy));
    EXPECT_FALSE(cf::CFEqual(image, cf::Image::filled(2, 2, {1, 2, 3, 255})));
    EXPECT_EQ(image->pixel(1, 1), (cf::PixelBGRA{1, 2, 3, 255}));
}

TEST(Object, ImageCreationRefusesNumbersThatDescribeNoBitmap) {
    struct Case {
        const char* name;
        std::size_t width, height, bytesPerRow, bytes;
        bool valid;
    };
    // create refuses numbers that describe no bitmap. Rows must hold width times 4 bytes, so with
    // width 3, 12 is enough and 11 fails. The buffer must hold every row, so two rows of 12 need
    // 24 and 23 fails. Neither side may be zero.
    const Case cases[] = {
        {"tight rows", 3, 2, 12, 24, true},
        {"padded rows", 3, 2, 16, 32, true},
        {"zero width", 0, 2, 0, 0, false},
        {"zero height", 3, 0, 12, 0, false},
        {"rows too short", 3, 2, 11, 24, false},
        {"too few bytes", 3, 2, 12, 23, false},
        {"row size overflows", SIZE_MAX / 2, 2, SIZE_MAX, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image =
            cf::Image::create(c.width, c.height, c.bytesPerRow, std::vector<std::uint8_t>(c.bytes));
        EXPECT_EQ(image != nullptr, c.valid);
    }
}

// valueOfType gives an expected-like result whose error tells a missing key apart from a present
// value of another type.
TEST(Dictionary, LookupTellsAMissingKeyFromAValueOfAnotherType) {
    auto entry = cf::makeDictionary({{"kCGWindowNumber", cf::makeNumber(7)},
                                     {"kCGWindowName", cf::makeNumber(3)},
                                     {"kCGWindowAlpha", cf::null()}});
    auto number = entry->valueOfType<cf::Number>("kCGWindowNumber");
    ASSERT_TRUE(number);
    EXPECT_EQ((*number)->uint32Value(), 7u);
    EXPECT_EQ(entry->valueOfType<cf::String>("kCGWindowName").error(), cf::LookupError::wrongType);
    EXPECT_EQ(entry->valueOfType<cf::String>("kCGWindowOwnerPID").error(),
              cf::LookupError::missing);
    // kCFNull is a present value, not a missing key.
    EXPECT_EQ(entry->valueOfType<cf::Number>("kCGWindowAlpha").error(), cf::LookupError::wrongType);
    // value() with a String key finds the entry, and because numbers compare by value, what it
    // finds equals the double 7.0.
    EXPECT_TRUE(cf::CFEqual(entry->value(cf::makeString("kCGWindowNumber")), cf::makeNumber(7.0)));
}

// makeDictionary keeps one entry per key, with the later value winning, and drops any entry whose
// key or value is null. The number 1 and the string "a" are distinct keys, so two entries remain.
TEST(Dictionary, LaterDuplicateKeysReplaceAndNullEntriesAreLeftOut) {
    auto d = cf::makeDictionary(std::vector<cf::Dictionary::Entry>{
        {cf::makeString("a"), cf::makeNumber(1)},
        {cf::makeNumber(1), cf::makeString("number key")},
        {cf::makeString("a"), cf::makeNumber(2)},
        {cf::makeString("b"), nullptr},
        {nullptr, cf::makeNumber(3)},
    });
    EXPECT_EQ(d->count(), 2);
    EXPECT_TRUE(cf::CFEqual(d->value("a"), cf::makeNumber(2)));
    // A number key is found by an equal number of another type, here the double 1.0.
    EXPECT_TRUE(cf::CFEqual(d->value(cf::makeNumber(1.0)), cf::makeString("number key")));
    EXPECT_EQ(d->value("b"), nullptr);
}

// Small dictionaries are looked up by a walk of their key hashes and larger ones through a
// table: every size either side of the change finds each key by each kind of lookup, and a
// repeated key replaces the value in place whichever way it was found.
TEST(Dictionary, EveryLookupFindsEachKeyOnEitherSideOfTheTableSize) {
    struct Case {
        const char* name;
        int keys;
    };
    // 16 and 17 are the sizes either side of the change from a walk to a table; one and forty
    // cover the far ends.
    const Case cases[] = {{"one key", 1}, {"sixteen", 16}, {"seventeen", 17}, {"forty", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        std::vector<cf::Dictionary::Entry> entries;
        for (int i = 0; i < c.keys; ++i) {
            names.push_back("key" + std::to_string(i));
            entries.emplace_back(cf::makeString(names.back()), cf::makeNumber(i));
        }
        // A number key makes the keys mixed, so hasOnlyStringKeys is false, and a string lookup
        // must not match this key.
        entries.emplace_back(cf::makeNumber(7), cf::makeString("number key"));
        entries.emplace_back(cf::makeString("key0"), cf::makeNumber(-1));  // replaces the first
        const auto d = cf::makeDictionary(std::move(entries));
        // The count is keys + 1: the number key adds one entry and the repeated key0 adds none.
        ASSERT_EQ(d->count(), c.keys + 1);
        EXPECT_FALSE(d->hasOnlyStringKeys());
        for (int i = 0; i < c.keys; ++i) {
            SCOPED_TRACE(names[i]);
            const auto expected = cf::makeNumber(i == 0 ? -1 : i);
            // Each key is found three ways, through a StringKey, a plain string and a made String
            // object, and all three must give the same value.
            const cf::StringKey key(names[i]);
            const cf::TypeRef* found = d->find(key);
            ASSERT_NE(found, nullptr);
            EXPECT_TRUE(cf::CFEqual(*found, expected));
            EXPECT_TRUE(cf::CFEqual(d->value(names[i]), expected));
            EXPECT_TRUE(cf::CFEqual(d->value(cf::makeString(names[i])), expected));
        }
        EXPECT_TRUE(cf::CFEqual(d->entries().front().second, cf::makeNumber(-1)))
            << "the repeated key keeps the first key's place";
        EXPECT_TRUE(cf::CFEqual(d->value(cf::makeNumber(7.0)), cf::makeString("number key")));
        // The name one past the last index was never inserted, so find must give null.
        const std::string absent = "key" + std::to_string(c.keys);
        EXPECT_EQ(d->find(cf::StringKey(absent)), nullptr);
        EXPECT_EQ(d->value("7"), nullptr) << "a string is not the number key";
    }
}

// arrayOf gives a typed list only when the object is an array and every element has the type; an
// empty array qualifies with size 0. at() gives null for any index outside 0 to size-1.
TEST(Array, ArrayOfGivesTheListOnlyWhenEveryElementHasTheType) {
    auto strings = cf::makeArray({cf::makeString("a"), cf::makeString("b")});
    auto mixed = cf::makeArray({cf::makeString("a"), cf::makeNumber(1)});
    EXPECT_EQ(cf::arrayOf<cf::String>(strings)->size(), 2u);
    EXPECT_FALSE(cf::arrayOf<cf::String>(mixed));
    EXPECT_FALSE(cf::arrayOf<cf::String>(cf::makeString("not a list")));
    EXPECT_EQ(cf::arrayOf<cf::String>(cf::makeArray({}))->size(), 0u);
    EXPECT_EQ(strings->at(2), nullptr);
    EXPECT_EQ(strings->at(-1), nullptr);
}

TEST(Date, ConvertsToAndFromTheWallClock) {
    using namespace std::chrono;
    // The same instant goes in as a wall-clock time point and comes out as absolute time, which is
    // the Unix seconds minus kCFAbsoluteTimeIntervalSince1970.
    const cf::Date::TimePoint t{seconds(1704067200)};  // 2024-01-01 UTC
    auto date = cf::makeDate(t);
    EXPECT_DOUBLE_EQ(date->absoluteTime(), 1704067200.0 - cf::kCFAbsoluteTimeIntervalSince1970);
    EXPECT_EQ(date->timePoint(), t);
    // Out of range dates clamp instead of overflowing.
    EXPECT_EQ(cf::makeDate(1e300)->timePoint(), cf::Date::TimePoint::max());
    EXPECT_EQ(cf::makeDate(-1e300)->timePoint(), cf::Date::TimePoint::min());
}

}  // namespace
