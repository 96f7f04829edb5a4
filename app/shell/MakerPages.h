// The maker's two web pages that the status menu opens: its contact page and its home page.
// They are settings of ours under the reserved ".example" domain, so no build of this system
// sends a person to a site someone else could own; the workspace opens them as addresses (data),
// never through a shell.
#pragma once

#include <string_view>

namespace vistrel {

inline constexpr std::string_view kMakerContactPage = "https://orbelle.example/contact-us/";
inline constexpr std::string_view kMakerHomePage = "https://orbelle.example/";

}  // namespace vistrel
