// A component: a value whose body the host builds with the component's state and environment;
// its kind in the inspector is its type's name.
#include <cxxabi.h>

#include <cstdlib>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

std::string unqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    const auto colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
}

class ComponentNode final : public Node {
  public:
    const std::type_info* type = nullptr;
    std::function<View(BodyContext&)> make;

    std::uint64_t discriminator() const override { return type->hash_code(); }
    const std::function<View(BodyContext&)>* body() const override { return &make; }
    std::string kind(const Element&) const override { return unqualifiedTypeName(*type); }
};

}  // namespace

View component(const std::type_info& type, std::function<View(BodyContext&)> body) {
    ComponentNode n;
    n.type = &type;
    n.make = std::move(body);
    return makeNode(std::move(n));
}

}  // namespace platform::ui
