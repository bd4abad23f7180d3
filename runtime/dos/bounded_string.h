#pragma once
// Texts of a fixed maximum length, one byte per character (code page 437).

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dos {

// Compares two byte strings as unsigned bytes; a prefix sorts before the
// longer text. Returns <0, 0 or >0.
inline int compareBytes(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    if (common != 0) {
        const int c = std::memcmp(a.data(), b.data(), common);
        if (c != 0) return c;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// A text of at most Bound characters. Storing a longer text keeps its first
// Bound characters; nothing longer is ever rejected.
template <std::size_t Bound>
struct BoundedString {
    static_assert(Bound >= 1 && Bound <= 255, "a bounded string holds 1 to 255 characters");
    static constexpr std::size_t bound = Bound;

    std::array<char, Bound> chars{};
    std::uint8_t length = 0;

    BoundedString() = default;
    BoundedString(std::string_view text) { assign(text); }  // NOLINT: cutting is the point

    void assign(std::string_view text) {
        length = static_cast<std::uint8_t>(std::min(text.size(), Bound));
        if (length != 0) std::memcpy(chars.data(), text.data(), length);
    }
    BoundedString& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    // Appends as much of text as still fits.
    void append(std::string_view text) {
        const std::size_t room = Bound - length;
        const std::size_t n = std::min(room, text.size());
        if (n != 0) std::memcpy(chars.data() + length, text.data(), n);
        length = static_cast<std::uint8_t>(length + n);
    }

    std::string_view view() const { return {chars.data(), length}; }
    operator std::string_view() const { return view(); }  // NOLINT
    std::size_t size() const { return length; }
    bool empty() const { return length == 0; }
    char operator[](std::size_t index) const { return chars[index]; }

    // Substring from 1-based position start, count characters: a start past
    // the end gives the empty text, a count past the end is cut at the end.
    std::string_view substring(std::size_t start, std::size_t count) const {
        if (start < 1) start = 1;
        if (start > length) return {};
        return view().substr(start - 1, count);
    }

    template <std::size_t Other>
    friend bool operator==(const BoundedString& a, const BoundedString<Other>& b) {
        return a.view() == b.view();
    }
    template <std::size_t Other>
    friend std::strong_ordering operator<=>(const BoundedString& a, const BoundedString<Other>& b) {
        return compareBytes(a.view(), b.view()) <=> 0;
    }
};

}  // namespace dos
