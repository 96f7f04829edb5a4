#include "sim/script/ScriptInput.h"

namespace sim::script {

namespace {

std::string unavailable(const char* step) {
    return std::string(step) +
           " needs the machine's pointer and key input, which this build does not have yet";
}

}  // namespace

std::optional<std::string> play(const InputContext&, const Click&) {
    return unavailable("a click");
}

std::optional<std::string> play(const InputContext&, const Swipe&) {
    return unavailable("a swipe");
}

std::optional<std::string> play(const InputContext&, const TypeText&) {
    return unavailable("typing");
}

std::optional<std::string> play(const InputContext&, const Key&) { return unavailable("a key"); }

}  // namespace sim::script
