// Numbers written in digits, said as people say them: the counter after a
// number decides between the native numbers (두 시, 다섯 번, 스무 살) and the
// Sino-Korean ones (삼십 분, 이천이십칠 년, 유월). Both builds' read-aloud speak
// through this, so a voice never reads "2시" as "이 시".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hwirodam {

// Sino-Korean, grouped by 만 as written: 10 → "십", 2027 → "이천이십칠",
// 15000 → "만 오천". 0 → "영".
std::string sino_korean_number(std::uint64_t n);

// Native Korean before a counter, 1 to 99 (한, 두, 세, 네, 스무 ...); from 100
// the hundreds are Sino-Korean as people say them (백스물다섯). 0 → "영".
std::string native_korean_number(std::uint64_t n);

// An option's number as a label ("일 번"), never a count ("한 번").
std::string option_number_words(int number);

// `text` with every number in digits written out as it is said, and a space
// between the number and its counter. A score "5 / 6" is said as "여섯 개 중
// 다섯 개"; a phone number or a number with a leading zero digit by digit.
// Everything else is left as it is.
std::string read_numbers_aloud(std::string_view text);

}  // namespace hwirodam
