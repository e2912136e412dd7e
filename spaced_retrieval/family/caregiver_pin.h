// The caregiver's four-digit number, kept as a salted hash. It keeps a
// player from wandering into the caregiver's area by a slip; it is no lock.
#pragma once

#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace hwirodam {

struct CaregiverPin {
    std::string salt;  // 32 hexadecimal digits
    std::string hash;  // SHA-256 of the salt followed by the number, in hexadecimal
    friend bool operator==(const CaregiverPin&, const CaregiverPin&) = default;
};

// Exactly four ASCII digits.
bool is_valid_pin(std::string_view digits);
// A new salt drawn from `engine`; nullopt for a number that is not four digits.
std::optional<CaregiverPin> make_pin(std::string_view digits, std::mt19937_64& engine);
bool pin_matches(const CaregiverPin& pin, std::string_view digits);
// A salt and hash as make_pin writes them (lower-case hexadecimal of their lengths).
bool is_well_formed_pin(const CaregiverPin& pin);

// Lower-case hexadecimal SHA-256 of `data`.
std::string sha256_hex(std::string_view data);

}  // namespace hwirodam
