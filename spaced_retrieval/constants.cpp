/*
 * Sets the screen size and the font sizes that follow from it, gives each game state its name, and
 * fills the built-in tables of facts and questions. init_display_constants writes the one shared
 * set of display values, and the names in the header are references to them, so code that reads a
 * size before that call gets the defaults for a window 1440 by 900. FACTS and FILLERS are built
 * once, before main, from the constant texts below and stay unchanged afterwards.
 */
#include "constants.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace hwirodam {

// Each size is a share of the height with a floor under it. A height of 900 gives 67.5, 49.5 and
// 34.2, cut to 67, 49 and 34, the same as the defaults in DisplayValues. A height of 600 gives 45,
// 33 and 22, so the floors 52, 38 and 28 take over.
FontSizes font_sizes_for(int screen_height) {
    auto scaled = [screen_height](int floor_value, double factor) {
        // Truncating the floating-point product keeps the sizes the game was tuned with.
        return std::max(floor_value, static_cast<int>(static_cast<double>(screen_height) * factor));
    };
    return FontSizes{scaled(52, 0.075), scaled(38, 0.055), scaled(28, 0.038)};
}

// The width plays no part in the font sizes. Fonts or layouts made before this call keep the old
// sizes, so it has to come first.
void init_display_constants(int width, int height) {
    const FontSizes sizes = font_sizes_for(height);
    detail::DisplayValues& values = detail::display_values;
    values.screen_width = width;
    values.screen_height = height;
    values.font_size_large = sizes.large;
    values.font_size_medium = sizes.medium;
    values.font_size_small = sizes.small;
}

// A state without a row in GAME_STATES gives an empty name.
std::string_view state_name(GameState state) {
    for (const GameStateEntry& entry : GAME_STATES) {
        if (entry.state == state) return entry.name;
    }
    return {};
}

namespace {

// The tables as written, read into FACTS and FILLERS in a loop: vectors made
// from lists of strings would construct each string in code of its own,
// which the browser build downloads.
struct FactText {
    std::string_view fact;
    std::string_view question;
    std::string_view answer;
    std::array<std::string_view, 3> wrong;
};

struct FillerText {
    std::string_view question;
    std::string_view answer;
    std::array<std::string_view, 3> wrong;
};

// In each row the answer is a piece of the sentence itself, letter for letter. The three wrong
// answers are a fixed array: a row with fewer would compile and leave an empty choice.
constexpr FactText FACT_TEXTS[]{
    {"약은 저녁 여덟 시에 드세요.",
     "약은 몇 시에 드시기로 했나요?",
     "저녁 여덟 시",
     {"아침 일곱 시", "낮 열두 시", "저녁 여섯 시"}},
    {"병원 예약은 목요일입니다.",
     "병원 예약은 무슨 요일인가요?",
     "목요일",
     {"월요일", "수요일", "토요일"}},
    {"손자 이름은 민준이입니다.", "손자 이름은 무엇인가요?", "민준", {"서준", "지호", "도현"}},
    {"우산은 현관 신발장 옆에 두었습니다.",
     "우산은 어디에 두었나요?",
     "현관 신발장 옆",
     {"안방 옷장 안", "거실 소파 밑", "부엌 식탁 위"}},
    {"김장은 다음 달 첫째 주에 합니다.",
     "김장은 언제 하기로 했나요?",
     "다음 달 첫째 주",
     {"이번 주말", "다음 달 마지막 주", "두 달 뒤"}},
    {"통장은 안방 서랍 두 번째 칸에 있습니다.",
     "통장은 어디에 있나요?",
     "안방 서랍 두 번째 칸",
     {"거실 책장 위", "부엌 찬장 안", "현관 신발장"}},
    {"경로당 모임은 화요일 오후 두 시입니다.",
     "경로당 모임은 언제인가요?",
     "화요일 오후 두 시",
     {"화요일 오전 열 시", "금요일 오후 두 시", "일요일 오후 네 시"}},
    {"옆집 아주머니 성함은 박영자입니다.",
     "옆집 아주머니 성함은 무엇인가요?",
     "박영자",
     {"김영순", "이정자", "최말순"}},
};

constexpr FillerText FILLER_TEXTS[]{
    {"사과는 무슨 색인가요?", "빨간색", {"파란색", "보라색", "검은색"}},
    {"삼 더하기 넷은 얼마인가요?", "일곱", {"여섯", "여덟", "아홉"}},
    {"일 년은 몇 달인가요?", "열두 달", {"열 달", "열네 달", "여덟 달"}},
    {"봄 다음에 오는 계절은 무엇인가요?", "여름", {"가을", "겨울", "장마"}},
    {"물이 어는 것을 무엇이라 하나요?", "얼음", {"김", "안개", "이슬"}},
    {"해가 뜨는 쪽은 어느 쪽인가요?", "동쪽", {"서쪽", "남쪽", "북쪽"}},
    {"열에서 셋을 빼면 얼마인가요?", "일곱", {"여섯", "여덟", "다섯"}},
    {"밥을 담는 그릇을 무엇이라 하나요?", "밥그릇", {"국자", "주전자", "냄비"}},
    {"하루는 몇 시간인가요?", "스물네 시간", {"열두 시간", "열여덟 시간", "서른 시간"}},
    {"겨울에 내리는 것은 무엇인가요?", "눈", {"꽃", "잎", "모래"}},
    {"한 주는 며칠인가요?", "이레", {"닷새", "엿새", "여드레"}},
    {"바나나는 무슨 색인가요?", "노란색", {"초록색", "붉은색", "흰색"}},
    {"다섯 더하기 다섯은 얼마인가요?", "열", {"아홉", "열하나", "열둘"}},
    {"가을 다음에 오는 계절은 무엇인가요?", "겨울", {"봄", "여름", "장마"}},
    {"발에 신는 것은 무엇인가요?", "양말", {"장갑", "모자", "목도리"}},
    {"국을 뜰 때 쓰는 것은 무엇인가요?", "국자", {"가위", "빗", "자"}},
    {"스물에서 다섯을 빼면 얼마인가요?", "열다섯", {"열", "열둘", "열여덟"}},
    {"밤에 하늘에 뜨는 것은 무엇인가요?", "달", {"해", "무지개", "안개"}},
    {"글씨를 쓸 때 쓰는 것은 무엇인가요?", "연필", {"숟가락", "빗자루", "열쇠"}},
    {"여름에 더울 때 쓰는 것은 무엇인가요?", "부채", {"장갑", "외투", "목도리"}},
};

std::vector<std::string> strings_of(const std::array<std::string_view, 3>& texts) {
    return {texts.begin(), texts.end()};
}

std::vector<FactEntry> facts_of() {
    std::vector<FactEntry> out;
    for (const FactText& t : FACT_TEXTS) {
        out.push_back({std::string(t.fact), std::string(t.question), std::string(t.answer),
                       strings_of(t.wrong)});
    }
    return out;
}

std::vector<FillerEntry> fillers_of() {
    std::vector<FillerEntry> out;
    for (const FillerText& t : FILLER_TEXTS) {
        out.push_back({std::string(t.question), std::string(t.answer), strings_of(t.wrong)});
    }
    return out;
}

}  // namespace

// Other files' globals must not read these two while they are being built themselves, since the
// order of such start-up work across files is not fixed.
const std::vector<FactEntry> FACTS = facts_of();
const std::vector<FillerEntry> FILLERS = fillers_of();

}  // namespace hwirodam
