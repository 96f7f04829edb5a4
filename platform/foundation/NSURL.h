// An address: a text that passed the check of the platform's URL type, so that only a
// well-formed address ever reaches a call that opens it. Building one from a text fails for
// anything that is not an absolute URI (a scheme, a colon, then only characters a URI may hold,
// with each percent sign starting a two-digit escape).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

class NSURL {
  public:
    // The address written as `text`, or none when the text is not a well-formed absolute URI.
    static std::optional<NSURL> URLWithString(std::string_view text);

    const std::string& absoluteString() const { return text_; }
    // The part before the first colon ("x-apple.systempreferences").
    std::string_view scheme() const { return std::string_view(text_).substr(0, schemeLength_); }

    friend bool operator==(const NSURL& a, const NSURL& b) { return a.text_ == b.text_; }

  private:
    NSURL(std::string text, std::size_t schemeLength)
        : text_(std::move(text)), schemeLength_(schemeLength) {}
    std::string text_;
    std::size_t schemeLength_;
};

}  // namespace platform::foundation
