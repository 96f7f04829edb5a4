// Bundle resources and images against the simulated machine's bundle: the information
// dictionary, images by name (a miss, and names that would lead out of the resources), and the
// system symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSImage.h"
#include "platform/cf/Number.h"
#include "platform/foundation/NSBundle.h"
#include "tests/support/DesktopFixture.h"

namespace platform::appkit {
namespace {

namespace foundation = platform::foundation;

class NSImageTest : public testsupport::DesktopFixture {
  protected:
    int lookUps() {
        int n = 0;
        for (const auto& e : world.journal()) n += e.call == "imageForResource";
        return n;
    }
};

// The info dictionary holds "Vistrel 2" as CFBundleName, "com.example.vistrel" as the identifier
// and "AppIcon" as CFBundleIconFile before any test changes it.
TEST_F(NSImageTest, TheMainBundleAnswersItsInformationAndAValueOfAnotherTypeIsNoString) {
    auto& bundle = foundation::NSBundle::mainBundle();
    EXPECT_EQ(bundle.stringForInfoDictionaryKey("CFBundleName"), "Vistrel 2");
    EXPECT_EQ(bundle.bundleIdentifier(), "com.example.vistrel");
    EXPECT_EQ(bundle.stringForInfoDictionaryKey("CFBundleIconFile"), "AppIcon");

    // When a number is stored under a key that held a string, objectForInfoDictionaryKey still
    // finds the value, but stringForInfoDictionaryKey answers nullopt instead of converting it.
    world.bundle().setInfoValue("CFBundleIconFile", platform::cf::makeNumber(3));
    EXPECT_NE(bundle.objectForInfoDictionaryKey("CFBundleIconFile"), nullptr);
    EXPECT_EQ(bundle.stringForInfoDictionaryKey("CFBundleIconFile"), std::nullopt);
    // Storing nullptr removes the key, so the object lookup then returns nullptr too.
    world.bundle().setInfoValue("CFBundleIconFile", nullptr);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleIconFile"), nullptr);
}

TEST_F(NSImageTest, TheStatusIconIsAnImageOfTheBundleAndEachLookUpIsAFreshImage) {
    auto icon = NSImage::imageNamed("StatusIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_DOUBLE_EQ(icon->size().width, 18);
    EXPECT_NE(icon->cgImage(), nullptr);
    EXPECT_FALSE(icon->isTemplate());  // the caller marks it
    // The flag is set on this image only: the next imageNamed call builds a fresh image, and its
    // template flag is off again.
    icon->setTemplate(true);
    EXPECT_FALSE(NSImage::imageNamed("StatusIcon")->isTemplate());
    EXPECT_NE(imageForResource(foundation::NSBundle::mainBundle(), "AppIcon"), nullptr);

    // Once the resource is cleared, imageNamed misses and returns nullptr.
    world.bundle().setImageResource("StatusIcon", nullptr, 0);
    EXPECT_EQ(NSImage::imageNamed("StatusIcon"), nullptr);
}

TEST_F(NSImageTest, ANameThatWouldLeaveTheResourcesFindsNothingAndNeverReachesTheBundle) {
    // A resource stored under a name with a dot pair must not be reachable either.
    world.bundle().setImageResource("..", NSImage::imageNamed("AppIcon")->cgImage(), 16);
    // Taken after the setup's own lookup of AppIcon, so only calls made by the loop below can
    // change the count.
    const int before = lookUps();
    // The list holds an empty name, dot pairs, both kinds of separator, an absolute path and a
    // name with ".." inside it. Each must miss through imageNamed and through imageForResource.
    for (const char* name : {"", "..", "../StatusIcon", "Icons/StatusIcon", "/etc/passwd",
                             "StatusIcon/..", "..\\StatusIcon", "Status..Icon"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NSImage::imageNamed(name), nullptr);
        EXPECT_EQ(imageForResource(foundation::NSBundle::mainBundle(), name), nullptr);
    }
    // An unchanged count means none of these names reached the bundle's imageForResource lookup.
    EXPECT_EQ(lookUps(), before);
}

TEST_F(NSImageTest, SystemSymbolsTheShellNamesExistAndAnUnknownOneMisses) {
    for (const char* name :
         {"square.stack.3d.up", "rectangle.on.rectangle", "lock.shield",
          "exclamationmark.circle.fill", "accessibility", "record.circle.fill", "gearshape",
          "checkmark.circle.fill", "exclamationmark.triangle.fill"}) {
        SCOPED_TRACE(name);
        // The second argument becomes the symbol's accessibility description, which is checked
        // below.
        auto symbol = NSImage::imageWithSystemSymbolName(name, "Vistrel");
        ASSERT_NE(symbol, nullptr);
        EXPECT_TRUE(symbol->isTemplate());
        EXPECT_EQ(symbol->accessibilityDescription(), "Vistrel");
    }
    // An unknown symbol name returns nullptr, even when no description is given.
    EXPECT_EQ(NSImage::imageWithSystemSymbolName("no.such.symbol", std::nullopt), nullptr);
}

}  // namespace
}  // namespace platform::appkit
