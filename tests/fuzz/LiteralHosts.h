#pragma once
// Fuzz inputs whose URLs name a host would make the URI parser look the name up through the
// resolver, that is send DNS queries off the machine. Targets keep only inputs whose every "//"
// is followed by a literal address (dotted digits, or an IPv6 literal in brackets).

#include <cctype>
#include <string_view>

inline bool literalHostsOnly(std::string_view s)
{
    for (size_t p = s.find("//"); p != std::string_view::npos; p = s.find("//", p + 2)) {
        size_t h = p + 2;
        if (h < s.size() && s[h] == '[')
            continue;
        bool dotDigit = false;
        for (; h < s.size() && (isalnum(static_cast<unsigned char>(s[h])) || s[h] == '-' || s[h] == '.'); ++h) {
            if (isalpha(static_cast<unsigned char>(s[h])) || s[h] == '-')
                return false;
            if (s[h] == '.' && h + 1 < s.size() && isdigit(static_cast<unsigned char>(s[h + 1])))
                dotDigit = true;
        }
        if (!dotDigit && h != p + 2)
            return false;
    }
    return true;
}
