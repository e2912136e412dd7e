// The number reader: digits said as a Korean speaker says them, the counter
// deciding between the native and the Sino-Korean numbers.
#include "speech/korean_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace hwirodam {
namespace {

struct Said {
    const char* written;
    const char* said;
};

TEST(KoreanNumbers, ReadsTimesDatesAndCountsAsPeopleSayThem) {
    const Said cases[] = {
        // hours are native, minutes Sino-Korean
        {"2시", "두 시"},
        {"오후 2시에 약", "오후 두 시에 약"},
        {"12시 30분", "열두 시 삼십 분"},
        {"1시", "한 시"},
        {"3시 반", "세 시 반"},
        {"0시", "영 시"},
        {"10분", "십 분"},
        {"2시간", "두 시간"},
        {"12:30", "열두 시 삼십 분"},
        {"09:00에", "아홉 시에"},
        // months: 유월 and 시월 drop a sound, a month is one word
        {"3월", "삼월"},
        {"6월", "유월"},
        {"10월", "시월"},
        {"12월 25일", "십이월 이십오 일"},
        {"6개월", "육 개월"},
        {"2027년", "이천이십칠 년"},
        {"2027년 3월 1일", "이천이십칠 년 삼월 일 일"},
        // counts are native, and 1-4 and 20 shorten before a counter
        {"5번", "다섯 번"},
        {"6번 중 4번", "여섯 번 중 네 번"},
        {"20살", "스무 살"},
        {"21살", "스물한 살"},
        {"손주 3명", "손주 세 명"},
        {"하루 2알", "하루 두 알"},
        {"99개", "아흔아홉 개"},
        {"100개", "백 개"},
        {"125개", "백스물다섯 개"},
        {"1번째", "첫 번째"},
        {"2번째", "두 번째"},
        {"11번째", "열한 번째"},
        // a number naming a thing is Sino-Korean
        {"5번 버스", "오 번 버스"},
        {"3번 출구", "삼 번 출구"},
        {"30대", "삼십 대"},
        {"차 2대", "차 두 대"},
        {"3층 502호", "삼 층 오백이 호"},
        {"2호선", "이 호선"},
        {"3단계", "삼 단계"},
        {"70세", "칠십 세"},
        {"90점", "구십 점"},
        // money and big numbers, grouped by 만
        {"10,000원", "만 원"},
        {"15000원", "만 오천 원"},
        {"1,250,000원", "백이십오만 원"},
        {"3억", "삼억"},
        {"1000", "천"},
        {"1100", "천백"},
        {"111", "백십일"},
        {"0", "영"},
        // units in letters, decimals
        {"500mg", "오백 밀리그램"},
        {"1.5kg", "일 점 오 킬로그램"},
        {"50%", "오십 퍼센트"},
        {"36.5도", "삼십육 점 오 도"},
        // the score line
        {"맞힌 답 5 / 6", "맞힌 답 여섯 개 중 다섯 개"},
        {"3/4", "네 개 중 세 개"},
        // telephone numbers and leading zeros, digit by digit
        {"010-1234-5678", "공일공 일이삼사 오육칠팔"},
        {"1588-1234", "일오팔팔 일이삼사"},
        {"007", "공공칠"},
        // "2-3" is too short for a telephone number
        {"2-3개", "이-세 개"},
        // a space between the number and its counter is kept as one
        {"2 시", "두 시"},
        // nothing else is touched
        {"약은 아침에", "약은 아침에"},
        {"", ""},
        {"1, 2, 3", "일, 이, 삼"},
        {"끝.", "끝."},
    };
    for (const Said& c : cases) {
        EXPECT_EQ(read_numbers_aloud(c.written), c.said) << c.written;
    }
}

TEST(KoreanNumbers, SinoKoreanNumbersAreGroupedByTenThousand) {
    struct Case {
        std::uint64_t n;
        const char* said;
    };
    const Case cases[] = {
        {1, "일"},
        {10, "십"},
        {11, "십일"},
        {20, "이십"},
        {101, "백일"},
        {2027, "이천이십칠"},
        {10000, "만"},
        {10001, "만 일"},
        {20000, "이만"},
        {110000, "십일만"},
        {100000000, "일억"},
        {100010000, "일억 만"},
        {123456789, "일억 이천삼백사십오만 육천칠백팔십구"},
        {18446744073709551615ULL,
         "천팔백사십사경 육천칠백사십사조 칠백삼십칠억 "
         "구백오십오만 천육백십오"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sino_korean_number(c.n), c.said) << c.n;
    }
}

TEST(KoreanNumbers, NativeNumbersBeforeACounter) {
    struct Case {
        std::uint64_t n;
        const char* said;
    };
    const Case cases[] = {
        {1, "한"},    {2, "두"},    {3, "세"},      {4, "네"},    {5, "다섯"},      {10, "열"},
        {11, "열한"}, {20, "스무"}, {22, "스물두"}, {30, "서른"}, {99, "아흔아홉"}, {120, "백스무"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(native_korean_number(c.n), c.said) << c.n;
    }
}

// An option's number is its name: 일 번, never the count 한 번.
TEST(KoreanNumbers, OptionNumbersAreLabels) {
    const Said cases[] = {{"1", "일 번"}, {"2", "이 번"}, {"4", "사 번"}};
    for (const Said& c : cases) {
        EXPECT_EQ(option_number_words(std::stoi(c.written)), c.said);
    }
}

}  // namespace
}  // namespace hwirodam
