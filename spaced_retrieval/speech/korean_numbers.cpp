#include "speech/korean_numbers.h"

#include <array>
#include <optional>
#include <vector>

namespace hwirodam {

namespace {

constexpr std::array<std::string_view, 10> SINO_DIGITS = {"영", "일", "이", "삼", "사",
                                                          "오", "육", "칠", "팔", "구"};
// A digit said on its own, as in a telephone number: 0 is "공".
constexpr std::array<std::string_view, 10> SPELLED_DIGITS = {"공", "일", "이", "삼", "사",
                                                             "오", "육", "칠", "팔", "구"};
constexpr std::array<std::string_view, 10> NATIVE_TENS = {"",   "열",   "스물", "서른", "마흔",
                                                          "쉰", "예순", "일흔", "여든", "아흔"};
// The forms before a counter: 한 시, not 하나 시.
constexpr std::array<std::string_view, 10> NATIVE_ONES = {"",     "한",   "두",   "세",   "네",
                                                          "다섯", "여섯", "일곱", "여덟", "아홉"};
constexpr std::array<std::string_view, 5> GROUP_UNITS = {"", "만", "억", "조", "경"};
constexpr std::array<std::string_view, 4> PLACE_UNITS = {"", "십", "백", "천"};

// Counters said with the native numbers (up to 99).
constexpr std::array<std::string_view, 29> NATIVE_COUNTERS = {
    "시간", "시",   "살",   "번",   "개", "명",   "마리", "잔", "장",  "권",
    "사람", "가지", "대",   "채",   "곳", "군데", "달",   "해", "알",  "정",
    "포",   "병",   "그릇", "켤레", "벌", "송이", "봉지", "통", "접시"};

// Counters said with the Sino-Korean numbers. Longer ones first where one
// begins another is not needed: the longest match wins.
constexpr std::array<std::string_view, 29> SINO_COUNTERS = {
    "분", "초",     "년",   "일",   "원",   "층",   "호선", "호",   "동",  "번지",
    "주", "세",     "개월", "인분", "단계", "학년", "회",   "차",   "도",  "점",
    "쪽", "퍼센트", "킬로", "미터", "센티", "그램", "리터", "년도", "주일"};

struct Unit {
    std::string_view written;
    std::string_view said;
};
// Units written in Latin letters or signs, said in Korean (Sino-Korean numbers).
constexpr std::array<Unit, 9> SIGN_UNITS = {{{"kg", "킬로그램"},
                                             {"km", "킬로미터"},
                                             {"cm", "센티미터"},
                                             {"mm", "밀리미터"},
                                             {"mg", "밀리그램"},
                                             {"ml", "밀리리터"},
                                             {"mL", "밀리리터"},
                                             {"%", "퍼센트"},
                                             {"℃", "도"}}};

// After "번", these make it a label (오 번 버스), not a count (다섯 번).
constexpr std::array<std::string_view, 10> LABELLED_BY_NUMBER = {
    "버스", "출구", "방", "문", "자리", "칸", "창구", "승강장", "국도", "마을버스"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string four_digits(unsigned group) {
    std::string out;
    for (int place = 3; place >= 0; --place) {
        unsigned p = 1;
        for (int i = 0; i < place; ++i) p *= 10;
        const unsigned d = (group / p) % 10;
        if (d == 0) continue;
        // 십, 백, 천 alone for a one: not 일십.
        if (!(d == 1 && place > 0)) out += SINO_DIGITS[d];
        out += PLACE_UNITS[static_cast<size_t>(place)];
    }
    return out;
}

bool starts_with(std::string_view text, size_t at, std::string_view word) {
    return text.substr(at, word.size()) == word;
}

// The longest counter of `list` at `at`, or none.
template <size_t N>
std::optional<std::string_view> counter_at(std::string_view text, size_t at,
                                           const std::array<std::string_view, N>& list) {
    std::optional<std::string_view> best;
    for (std::string_view c : list) {
        if (starts_with(text, at, c) && (!best || c.size() > best->size())) best = c;
    }
    return best;
}

// A run of digits with thousands separators ("10,000") as one number.
struct Digits {
    std::string digits;
    size_t end = 0;
};

Digits read_digits(std::string_view text, size_t at) {
    Digits d;
    size_t i = at;
    while (i < text.size()) {
        if (is_digit(text[i])) {
            d.digits += text[i++];
        } else if (text[i] == ',' && !d.digits.empty() && i + 3 < text.size() &&
                   is_digit(text[i + 1]) && is_digit(text[i + 2]) && is_digit(text[i + 3]) &&
                   (i + 4 >= text.size() || !is_digit(text[i + 4]))) {
            ++i;  // a thousands separator: the three digits follow
        } else {
            break;
        }
    }
    d.end = i;
    return d;
}

std::string spelled(std::string_view digits) {
    std::string out;
    for (char c : digits) out += SPELLED_DIGITS[static_cast<size_t>(c - '0')];
    return out;
}

// The fewest digits of a telephone number without a leading zero (1588-0000).
constexpr size_t MIN_PHONE_DIGITS = 7;

// Beyond what a voice would say as one number, the digits one by one.
constexpr size_t LONGEST_SAID_NUMBER = 16;

std::optional<std::uint64_t> value_of(std::string_view digits) {
    if (digits.empty() || digits.size() > LONGEST_SAID_NUMBER) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : digits) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return v;
}

size_t skip_spaces(std::string_view text, size_t at) {
    while (at < text.size() && text[at] == ' ') ++at;
    return at;
}

// One number and what counts it, from `at` (a digit); appends what is said
// and returns where the text goes on.
size_t read_one(std::string_view text, size_t at, std::string& out) {
    const Digits first = read_digits(text, at);
    size_t i = first.end;

    // A telephone number: groups of digits joined by '-', said digit by digit.
    // "2-3" is left alone: too short to be one.
    if (i + 1 < text.size() && text[i] == '-' && is_digit(text[i + 1])) {
        std::vector<std::string> groups = {first.digits};
        size_t j = i;
        size_t total = first.digits.size();
        while (j + 1 < text.size() && text[j] == '-' && is_digit(text[j + 1])) {
            const Digits next = read_digits(text, j + 1);
            groups.push_back(next.digits);
            total += next.digits.size();
            j = next.end;
        }
        if (first.digits[0] == '0' || total >= MIN_PHONE_DIGITS) {
            for (size_t g = 0; g < groups.size(); ++g) {
                out += (g ? " " : "") + spelled(groups[g]);
            }
            return j;
        }
    }

    // A clock time, 12:30.
    if (i + 2 < text.size() && text[i] == ':' && is_digit(text[i + 1]) && is_digit(text[i + 2]) &&
        (i + 3 >= text.size() || !is_digit(text[i + 3]))) {
        const auto hour = value_of(first.digits);
        const unsigned minute =
            static_cast<unsigned>((text[i + 1] - '0') * 10 + (text[i + 2] - '0'));
        if (hour && *hour <= 24 && minute < 60) {
            out += native_korean_number(*hour) + " 시";
            if (minute) out += " " + sino_korean_number(minute) + " 분";
            return i + 3;
        }
    }

    // A score, "5 / 6": six asked, five right.
    {
        size_t j = skip_spaces(text, i);
        if (j < text.size() && text[j] == '/') {
            j = skip_spaces(text, j + 1);
            if (j < text.size() && is_digit(text[j])) {
                const Digits second = read_digits(text, j);
                const auto right = value_of(first.digits);
                const auto asked = value_of(second.digits);
                if (right && asked) {
                    out += native_korean_number(*asked) + " 개 중 " + native_korean_number(*right) +
                           " 개";
                    return second.end;
                }
            }
        }
    }

    // A decimal, 1.5: the point and its digits one by one.
    std::string decimals;
    if (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
        const Digits fraction = read_digits(text, i + 1);
        decimals = fraction.digits;
        i = fraction.end;
    }

    const auto value = value_of(first.digits);
    const bool leading_zero = first.digits.size() > 1 && first.digits[0] == '0';
    if (!value || (leading_zero && decimals.empty())) {
        out += spelled(first.digits);
        return i;
    }

    const size_t c = skip_spaces(text, i);
    std::string said;
    if (!decimals.empty()) {
        said = sino_korean_number(*value) + " 점 ";
        for (char d : decimals) said += SINO_DIGITS[static_cast<size_t>(d - '0')];
    }

    if (decimals.empty()) {
        if (starts_with(text, c, "월")) {
            // 유월 and 시월 drop their last sound; a month is one word.
            if (*value == 6) {
                out += "유월";
            } else if (*value == 10) {
                out += "시월";
            } else {
                out += sino_korean_number(*value) + (*value <= 12 ? "" : " ") + "월";
            }
            return c + std::string_view("월").size();
        }
        if (starts_with(text, c, "번째")) {
            out += (*value == 1 ? std::string("첫") : native_korean_number(*value)) + " 번째";
            return c + std::string_view("번째").size();
        }
    }

    for (const Unit& unit : SIGN_UNITS) {
        if (starts_with(text, c, unit.written)) {
            out +=
                (said.empty() ? sino_korean_number(*value) : said) + " " + std::string(unit.said);
            return c + unit.written.size();
        }
    }
    const auto native = counter_at(text, c, NATIVE_COUNTERS);
    const auto sino = counter_at(text, c, SINO_COUNTERS);
    const bool native_wins = native && (!sino || native->size() >= sino->size());
    const std::optional<std::string_view> counter = native_wins ? native : sino;
    if (native_wins && decimals.empty()) {
        bool label = false;
        if (*native == "번") {
            const size_t after = skip_spaces(text, c + native->size());
            for (std::string_view noun : LABELLED_BY_NUMBER) {
                label = label || starts_with(text, after, noun);
            }
        }
        // 삼십 대: an age's decade, not thirty cars.
        label = label || (*native == "대" && *value >= 10 && *value % 10 == 0);
        out += (label ? sino_korean_number(*value) : native_korean_number(*value)) + " " +
               std::string(*native);
        return c + native->size();
    }
    if (said.empty()) said = sino_korean_number(*value);
    if (counter) {
        out += said + " " + std::string(*counter);
        return c + counter->size();
    }
    out += said;
    return i;
}

}  // namespace

std::string sino_korean_number(std::uint64_t n) {
    if (n == 0) return std::string(SINO_DIGITS[0]);
    std::vector<std::string> groups;
    // Five groups of four digits hold every 64-bit number.
    for (size_t g = 0; n > 0 && g < GROUP_UNITS.size(); ++g) {
        const unsigned group = static_cast<unsigned>(n % 10000);
        n /= 10000;
        if (group == 0) continue;
        std::string part;
        // 만 alone for ten thousand, as people say it; 일억 keeps its 일.
        part = (group == 1 && g == 1) ? std::string() : four_digits(group);
        groups.insert(groups.begin(), part + std::string(GROUP_UNITS[g]));
    }
    std::string out;
    for (const auto& part : groups) out += (out.empty() ? "" : " ") + part;
    return out;
}

std::string native_korean_number(std::uint64_t n) {
    if (n == 0) return std::string(SINO_DIGITS[0]);
    const std::uint64_t rest = n % 100;
    std::string out = n >= 100 ? sino_korean_number(n - rest) : std::string();
    if (rest == 20) return out + "스무";
    out += NATIVE_TENS[static_cast<size_t>(rest / 10)];
    out += NATIVE_ONES[static_cast<size_t>(rest % 10)];
    return out;
}

std::string option_number_words(int number) {
    return sino_korean_number(static_cast<std::uint64_t>(number < 0 ? 0 : number)) + " 번";
}

std::string read_numbers_aloud(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    size_t i = 0;
    while (i < text.size()) {
        if (is_digit(text[i])) {
            i = read_one(text, i, out);
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace hwirodam
