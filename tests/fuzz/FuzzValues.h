// Platform values of every type drawn from fuzzer input, and the answers of an accessibility
// service and a window server that hand them out: what another process may put in a window
// list or an accessibility attribute, from well-formed to absurd (numbers of any kind where a
// text belongs, lists with one stray entry, dictionaries with keys that are not strings).
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/appkit/Backend.h"
#include "platform/ax/Backend.h"
#include "platform/cf/CF.h"
#include "platform/cg/WindowServerBackend.h"
#include "tests/fuzz/FuzzInput.h"

namespace fuzzing {

// Names a target expects (keys, attribute values); a static array of the target's.
using Keys = std::span<const std::string_view>;

// Any platform value, null included. Texts and dictionary keys are mostly taken from `keys`;
// containers nest at most `depth` levels.
platform::cf::TypeRef anyValue(FuzzInput& in, Keys keys, int depth = 2);
// A number of any kind: signed, unsigned or floating point, often at the edges of a type.
platform::cf::NumberRef anyNumber(FuzzInput& in);
// A string-keyed dictionary whose keys are mostly `keys`, each value of any type.
platform::cf::DictionaryRef anyDictionary(FuzzInput& in, Keys keys, int depth = 2);
// One of the accessibility interface's result codes, success most often.
platform::ax::AXError anyAXError(FuzzInput& in);

// An accessibility service whose every answer comes from the input: each attribute read answers
// a result code and a value drawn when the attribute is first asked for and kept for the rest of
// the run, so that two reads of one attribute agree. The element's window number and process id
// are drawn once the same way.
class FuzzAccessibility final : public platform::ax::Backend {
  public:
    FuzzAccessibility(FuzzInput& in, Keys texts) : in_(in), texts_(texts) {}

    struct Answer {
        platform::ax::AXError error = 0;
        platform::cf::TypeRef value;
    };
    // The answer for (element, attribute), drawn on first use.
    const Answer& answer(const platform::ax::AXUIElementRef& element, std::string_view attribute);

    platform::ax::AXError copyAttributeValue(const platform::ax::AXUIElementRef& element,
                                             std::string_view attribute, platform::ax::Duration,
                                             platform::cf::TypeRef& value) override;
    platform::ax::AXError setAttributeValue(const platform::ax::AXUIElementRef&, std::string_view,
                                            const platform::cf::TypeRef&,
                                            platform::ax::Duration) override;
    platform::ax::AXError performAction(const platform::ax::AXUIElementRef&, std::string_view,
                                        platform::ax::Duration) override;
    platform::ax::AXError getPid(const platform::ax::AXUIElementRef& element,
                                 platform::ax::Duration, pid_t& pid) override;
    platform::ax::AXError getWindow(const platform::ax::AXUIElementRef& element,
                                    platform::ax::Duration,
                                    platform::cg::CGWindowID& window) override;
    platform::ax::AXError elementAtPosition(const platform::ax::AXUIElementRef& application,
                                            float x, float y, platform::ax::Duration,
                                            platform::ax::AXUIElementRef& element) override;
    platform::ax::AXError createObserver(pid_t) override;
    platform::ax::AXError addNotification(const platform::ax::AXObserverRef&,
                                          const platform::ax::AXUIElementRef&, std::string_view,
                                          void*, platform::ax::Duration) override;
    platform::ax::AXError removeNotification(const platform::ax::AXObserverRef&,
                                             const platform::ax::AXUIElementRef&, std::string_view,
                                             platform::ax::Duration) override;

  private:
    FuzzInput& in_;
    Keys texts_;
    std::map<std::pair<std::string, std::string>, Answer> answers_;
};

// A window server whose window list, Space answers, levels and titles come from the input; the
// window list is given whole by the target, the other answers are drawn per call.
class FuzzWindowServer final : public platform::cg::WindowServerBackend {
  public:
    FuzzWindowServer(FuzzInput& in, platform::cf::ArrayRef windowList)
        : in_(in), windowList_(std::move(windowList)) {}

    platform::cf::ArrayRef copyWindowInfo(platform::cg::CGWindowListOption,
                                          platform::cg::CGWindowID) override;
    platform::cg::CGSConnectionID mainConnectionID() override { return 7; }
    platform::cf::ArrayRef copySpacesForWindows(platform::cg::CGSConnectionID,
                                                platform::cg::CGSSpaceMask,
                                                const platform::cf::ArrayRef&) override;
    platform::cg::CGError getWindowLevel(platform::cg::CGSConnectionID, platform::cg::CGWindowID,
                                         platform::cg::CGWindowLevel& level) override;
    platform::cg::CGError copyWindowProperty(platform::cg::CGSConnectionID,
                                             platform::cg::CGWindowID, std::string_view,
                                             platform::cf::TypeRef& value) override;
    platform::cf::ArrayRef hwCaptureWindowList(platform::cg::CGSConnectionID,
                                               std::span<const platform::cg::CGWindowID>,
                                               std::uint32_t) override;
    platform::cf::TypeRef copyManagedDisplaySpaces(platform::cg::CGSConnectionID) override;
    platform::cf::TypeRef copyWindowsWithOptionsAndTags(platform::cg::CGSConnectionID,
                                                        std::uint32_t,
                                                        const platform::cf::ArrayRef&,
                                                        std::uint32_t, std::uint64_t&,
                                                        std::uint64_t&) override;

  private:
    FuzzInput& in_;
    platform::cf::ArrayRef windowList_;
};

// A workspace of the given processes; requests to them are refused.
class FuzzWorkspace final : public platform::appkit::Backend {
  public:
    explicit FuzzWorkspace(std::vector<platform::appkit::ProcessRecord> processes)
        : processes_(std::move(processes)) {}
    std::vector<platform::appkit::ProcessRecord> runningApplications() override {
        return processes_;
    }
    std::optional<platform::appkit::ProcessRecord> application(pid_t pid) override;
    std::optional<pid_t> frontmostApplication() override { return std::nullopt; }
    bool hide(pid_t) override { return false; }
    bool unhide(pid_t) override { return false; }
    bool activate(pid_t, platform::appkit::NSApplicationActivationOptions) override {
        return false;
    }
    bool terminate(pid_t) override { return false; }
    bool forceTerminate(pid_t) override { return false; }

  private:
    std::vector<platform::appkit::ProcessRecord> processes_;
};

// Installs the three services for one input and takes them out again at the end.
class InstalledServices {
  public:
    InstalledServices(std::shared_ptr<FuzzAccessibility> accessibility,
                      std::shared_ptr<FuzzWindowServer> windowServer,
                      std::shared_ptr<FuzzWorkspace> workspace);
    ~InstalledServices();
    InstalledServices(const InstalledServices&) = delete;
    InstalledServices& operator=(const InstalledServices&) = delete;
};

}  // namespace fuzzing
