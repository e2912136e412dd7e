/*
 * Turns a caregiver's subject and answer into a Korean sentence and question, offers wrong answers
 * of the same kind, and reports what must be mended in the text. Everything rests on decoding
 * UTF-8 one code point at a time: trimming, folding, the particle choice and the character checks
 * share the same few helpers. The fact checks return problems as values with a field and a message
 * key, and change nothing they are given. The text check trims its own copy and the question
 * checks fold theirs, so callers may pass raw input. The lists and templates are constant; the one
 * state that advances is the caller's random engine.
 */
#include "family/family_facts.h"

#include "../shared/utf8.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

namespace hwirodam {

namespace {

struct KindKey {
    FactKind kind;
    std::string_view key;
};

// Both directions of the key lookup read this one table, so a kind written out reads back as
// itself. A kind without a row here would be written as "free" and lose its identity on reading.
constexpr KindKey KIND_KEYS[] = {
    {FactKind::MEDICINE_TIME, "medicine_time"},
    {FactKind::HOSPITAL_DAY, "hospital_day"},
    {FactKind::PERSON_NAME, "person_name"},
    {FactKind::OBJECT_PLACE, "object_place"},
    {FactKind::APPOINTMENT, "appointment"},
    {FactKind::PERSON_FACE, "person_face"},
    {FactKind::FREE, "free"},
};

// Wrong answers a template may suggest; each list is of one kind only, so a
// suggestion is never easier to rule out than the answer itself. Written as
// plain text and made into strings on first use (suggestion_list), which
// takes the browser build less code than strings made at start-up.
constexpr std::string_view TIMES[] = {
    "아침 일곱 시", "아침 여덟 시", "아침 아홉 시", "낮 열두 시", "오후 한 시", "오후 세 시",
    "저녁 여섯 시", "저녁 일곱 시", "저녁 여덟 시", "밤 아홉 시", "밤 열 시",
};
constexpr std::string_view WEEKDAYS[] = {
    "월요일", "화요일", "수요일", "목요일", "금요일", "토요일", "일요일",
};
// Common given names that belong to nobody in particular.
constexpr std::string_view NAMES[] = {
    "서준", "지호", "도현", "하준", "예준", "시우", "서연",
    "지우", "수아", "하은", "민서", "지민", "유진", "예린",
};
constexpr std::string_view PLACES[] = {
    "현관 신발장 옆", "안방 옷장 안", "안방 서랍",   "거실 소파 밑", "거실 책장 위",
    "부엌 식탁 위",   "부엌 찬장 안", "화장실 선반", "침대 옆 탁자", "텔레비전 옆",
};
constexpr std::string_view APPOINTMENT_TIMES[] = {
    "월요일 오전 열 시", "화요일 오후 두 시", "수요일 오후 세 시", "목요일 오전 열한 시",
    "금요일 오후 두 시", "토요일 오전 열 시", "일요일 오후 네 시",
};

// A byte that does not decode becomes U+FFFD and the walk moves on by one byte, so the loop ends
// on broken input too. The result therefore cannot tell broken text from a real U+FFFD;
// is_well_formed has to be asked first where that matters.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8(text, i, cp);
        if (length == 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

// The range stops at U+200A, so the zero-width space U+200B is not white space here: trimming
// leaves it in place, to be judged by is_control_or_invisible.
bool is_space(char32_t cp) {
    return cp == U' ' || (cp >= U'\t' && cp <= U'\r') || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Characters that show as nothing or as a box: controls, line separators,
// format characters and every default-ignorable one (the Hangul filler, the
// soft hyphen, zero-width spaces, direction marks, variation selectors), so
// that no two answers differ only by what cannot be seen. Made from the
// Unicode data by scripts/unicode-ignorables.
struct CodePointRange {
    // Both ends belong to the range; a single code point has first equal to last.
    char32_t first;
    char32_t last;
};
constexpr CodePointRange NOT_SHOWN[] = {
#include "family/ignorable_code_points.inc"
};

// The binary search finds the first range that ends at or after cp, and cp is inside only if that
// range has also begun. With ranges 10 to 20 and 30 to 40, 25 lands on the second and fails since
// 30 > 25, while 35 passes. The table must stay sorted and free of overlaps, or ranges are missed.
bool is_control_or_invisible(char32_t cp) {
    const auto* it =
        std::lower_bound(std::begin(NOT_SHOWN), std::end(NOT_SHOWN), cp,
                         [](const CodePointRange& r, char32_t c) { return r.last < c; });
    return it != std::end(NOT_SHOWN) && it->first <= cp;
}

bool is_well_formed(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8(text, i, cp);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Whether a Korean particle after `text` takes its consonant form (은, 이):
// a Hangul syllable with a final consonant, or a digit read with one.
bool ends_in_consonant(std::string_view text) {
    const std::vector<char32_t> cps = code_points(text);
    if (cps.empty()) return false;
    const char32_t last = cps.back();
    // Precomposed syllables run in blocks of 28 per initial and vowel, the first of each block
    // having no final consonant. 약 is U+C57D, offset 6525, remainder 1, so it takes 은; 자 is
    // U+C790, offset 7056, remainder 0, so it takes 는.
    if (last >= 0xAC00 && last <= 0xD7A3) return (last - 0xAC00) % 28 != 0;
    // 영, 일, 삼, 육, 칠, 팔
    return last == U'0' || last == U'1' || last == U'3' || last == U'6' || last == U'7' ||
           last == U'8';
}

// Text ending in anything but a Hangul syllable or a listed digit, such as a Latin letter or a
// bracket, gets 는.
std::string topic(const std::string& subject) {
    return subject + (ends_in_consonant(subject) ? "은" : "는");
}

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view fact_kind_key(FactKind kind) {
    for (const KindKey& entry : KIND_KEYS) {
        if (entry.kind == kind) return entry.key;
    }
    return "free";
}

// The match is exact, case included. An unknown key gives nullopt and not FREE, so the caller can
// tell a strange key from a real "free".
std::optional<FactKind> fact_kind_from_key(std::string_view key) {
    for (const KindKey& entry : KIND_KEYS) {
        if (entry.key == key) return entry.kind;
    }
    return std::nullopt;
}

FactEntry to_fact_entry(const FamilyFact& fact) {
    return FactEntry{fact.fact,
                     fact.question,
                     fact.answer,
                     fact.wrong,
                     fact.photo,
                     fact.voice_fact.bytes,
                     fact.voice_question.bytes};
}

std::vector<FactEntry> to_fact_table(const std::vector<FamilyFact>& facts) {
    std::vector<FactEntry> table;
    table.reserve(facts.size());
    for (const FamilyFact& fact : facts) table.push_back(to_fact_entry(fact));
    return table;
}

const std::vector<FactTemplate> FACT_TEMPLATES = {
    {FactKind::MEDICINE_TIME, "약 먹는 시간", "약"},
    {FactKind::HOSPITAL_DAY, "병원 가는 날", "병원"},
    {FactKind::PERSON_NAME, "사람 이름", "손자"},
    {FactKind::OBJECT_PLACE, "물건 둔 곳", "안경"},
    {FactKind::APPOINTMENT, "약속", "경로당 모임"},
    {FactKind::PERSON_FACE, "사람 얼굴", "손녀"},
};

// The pointer leads into the constant table and stays valid while the program runs. FREE has no
// template, so callers must expect null.
const FactTemplate* find_template(FactKind kind) {
    for (const FactTemplate& entry : FACT_TEMPLATES) {
        if (entry.kind == kind) return &entry;
    }
    return nullptr;
}

// With "약" and "아침 여덟 시" the fact becomes "약은 아침 여덟 시에 드세요." An empty answer is not refused here:
// the sentence is written with a gap, and check_fact_text reports the empty field later.
FamilyFact fill_template(FactKind kind, const std::string& subject_text,
                         const std::string& answer_text) {
    FamilyFact out;
    out.kind = kind;
    out.answer = trim_text(answer_text);
    const FactTemplate* from = find_template(kind);
    if (from == nullptr) return out;
    std::string subject = trim_text(subject_text);
    // A blank subject falls back to the template's own, so topic is not handed an empty string.
    if (subject.empty()) subject = from->subject;
    const std::string& a = out.answer;
    switch (kind) {
        case FactKind::MEDICINE_TIME:
            out.fact = topic(subject) + " " + a + "에 드세요.";
            out.question = topic(subject) + " 몇 시에 드시기로 했나요?";
            break;
        case FactKind::HOSPITAL_DAY:
            out.fact = subject + "에 가는 날은 " + a + "입니다.";
            out.question = subject + "에 가는 날은 무슨 요일인가요?";
            break;
        case FactKind::PERSON_NAME:
            out.fact = subject + " 이름은 " + a + "입니다.";
            out.question = subject + " 이름은 무엇인가요?";
            break;
        case FactKind::OBJECT_PLACE:
            out.fact = topic(subject) + " " + a + "에 있습니다.";
            out.question = topic(subject) + " 어디에 있나요?";
            break;
        case FactKind::APPOINTMENT:
            out.fact = topic(subject) + " " + a + "입니다.";
            out.question = topic(subject) + " 언제인가요?";
            break;
        case FactKind::PERSON_FACE:
            // Asked of the photo: the relation helps while studying, the
            // name is what is asked.
            out.fact = "이 분은 " + subject + " " + a + "입니다.";
            out.question = "이 분은 누구신가요?";
            break;
        case FactKind::FREE:
            break;
    }
    return out;
}

namespace {

template <std::size_t N>
std::vector<std::string> strings_of(const std::string_view (&texts)[N]) {
    // The range constructor builds each string from its view. That conversion is explicit, so
    // returning views where strings are expected would not compile.
    return {std::begin(texts), std::end(texts)};
}

}  // namespace

// All the lists are built on the first call, whichever kind is asked for, and the returned
// reference stays valid afterwards.
const std::vector<std::string>& suggestion_list(FactKind kind) {
    static const std::vector<std::string> times = strings_of(TIMES);
    static const std::vector<std::string> weekdays = strings_of(WEEKDAYS);
    static const std::vector<std::string> names = strings_of(NAMES);
    static const std::vector<std::string> places = strings_of(PLACES);
    static const std::vector<std::string> appointments = strings_of(APPOINTMENT_TIMES);
    static const std::vector<std::string> none;
    switch (kind) {
        case FactKind::MEDICINE_TIME:
            return times;
        case FactKind::HOSPITAL_DAY:
            return weekdays;
        case FactKind::PERSON_NAME:
        case FactKind::PERSON_FACE:
            return names;
        case FactKind::OBJECT_PLACE:
            return places;
        case FactKind::APPOINTMENT:
            return appointments;
        case FactKind::FREE:
            break;
    }
    return none;
}

std::vector<std::string> suggest_wrong_answers(FactKind kind, const std::string& answer,
                                               const std::vector<FamilyFact>& family,
                                               std::mt19937_64& engine) {
    const std::string own = trim_text(answer);
    std::vector<std::string> candidates;
    for (const std::string& candidate : suggestion_list(kind)) {
        if (candidate == own) continue;
        // A search inside the sentence also catches a candidate that is part of a longer answer: a
        // fact saying "월요일 오전 열 시" removes "월요일" from the weekdays.
        const bool named = std::any_of(family.begin(), family.end(), [&](const FamilyFact& f) {
            return f.answer == candidate || f.fact.find(candidate) != std::string::npos;
        });
        if (!named) candidates.push_back(candidate);
    }
    // A partial shuffle: the first three of a uniformly random order.
    const std::size_t count = std::min(FAMILY_WRONG_COUNT, candidates.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Each pick is drawn from position i onward, so a chosen entry is not drawn again. Ten
        // candidates give 10 * 9 * 8 = 720 equally likely ordered results.
        std::uniform_int_distribution<std::size_t> pick(i, candidates.size() - 1);
        std::swap(candidates[i], candidates[pick(engine)]);
    }
    candidates.resize(count);
    return candidates;
}

// Text of white space alone is used up by the first loop and gives an empty string. Broken bytes
// at either end stop the trimming and are kept, so is_well_formed can still find them.
std::string trim_text(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8(text, begin, cp);
        if (length == 0 || !is_space(cp)) break;
        begin += length;
    }
    // Backwards: step to the lead byte of the last sequence.
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        char32_t cp = 0;
        // The sequence must decode to exactly the bytes stepped over. U+3000 is three bytes, so
        // start goes back two continuation bytes and all three are cut; stray continuation bytes
        // after a letter give a length that does not match, and the loop stops.
        if (decode_utf8(text, start, cp) != end - start || !is_space(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Kind and photo are copied as they are. A wrong answer that trims to nothing keeps its place, so
// indexes still match the fields on the screen.
FamilyFact trimmed(const FamilyFact& fact) {
    FamilyFact out = fact;
    out.fact = trim_text(fact.fact);
    out.question = trim_text(fact.question);
    out.answer = trim_text(fact.answer);
    for (std::string& wrong : out.wrong) wrong = trim_text(wrong);
    return out;
}

std::vector<FactProblem> check_fact_text(const FamilyFact& entered) {
    const FamilyFact fact = trimmed(entered);
    std::vector<FactProblem> problems;
    // The text pointers lead into the local trimmed copy, which is constant and outlives this
    // list.
    struct Field {
        FactField field;
        int index;
        const std::string* text;
        const char* empty_key;
    };
    std::vector<Field> fields = {
        {FactField::FACT, 0, &fact.fact, "family_empty_fact"},
        {FactField::QUESTION, 0, &fact.question, "family_empty_question"},
        {FactField::ANSWER, 0, &fact.answer, "family_empty_answer"},
    };
    for (std::size_t i = 0; i < fact.wrong.size(); ++i) {
        fields.push_back(
            {FactField::WRONG, static_cast<int>(i), &fact.wrong[i], "family_empty_wrong"});
    }
    for (const Field& f : fields) {
        // The order matters: a field gets at most one of these three problems, and broken bytes
        // are reported as such before code_points would hide them behind U+FFFD.
        if (f.text->empty()) {
            problems.push_back({f.field, f.index, f.empty_key});
        } else if (!is_well_formed(*f.text)) {
            problems.push_back({f.field, f.index, "family_broken_text"});
        } else {
            const std::vector<char32_t> cps = code_points(*f.text);
            if (std::any_of(cps.begin(), cps.end(), is_control_or_invisible)) {
                problems.push_back({f.field, f.index, "family_control_characters"});
            }
        }
    }
    // The index is the number of answers given: with two it is 2, the place of the first missing
    // one; with four it is 4, one past the last.
    if (fact.wrong.size() != FAMILY_WRONG_COUNT) {
        problems.push_back(
            {FactField::WRONG, static_cast<int>(fact.wrong.size()), "family_three_wrong"});
    }
    // Each repeat is pointed at once, at the later of the two fields.
    std::set<std::string> seen;
    // The answer goes in first, so a wrong answer equal to it is the one reported. Answer A with
    // wrong answers B, A, B gives problems at indexes 1 and 2. Empty ones are left out, having
    // been reported already. The comparison is byte for byte after trimming, so a difference in
    // inner spacing still counts as different.
    if (!fact.answer.empty()) seen.insert(fact.answer);
    for (std::size_t i = 0; i < fact.wrong.size(); ++i) {
        const std::string& wrong = fact.wrong[i];
        if (wrong.empty()) continue;
        if (!seen.insert(wrong).second) {
            problems.push_back({FactField::WRONG, static_cast<int>(i), "family_same_answers"});
        }
    }
    return problems;
}

// This counts the list before the new fact joins it: seven facts leave room for one more, eight do
// not.
std::optional<FactProblem> check_room(const std::vector<FamilyFact>& family) {
    if (family.size() < MAX_FAMILY_FACTS) return std::nullopt;
    return FactProblem{FactField::LIST, 0, "family_too_many"};
}

// Any run of white space, whatever its characters, becomes one ASCII space: two spaces, a tab or
// U+3000 between words all fold alike. Trimming first means no space is left at either end. Letter
// case is not folded.
std::string folded_question(const std::string& question) {
    const std::string whole = trim_text(question);
    std::string out;
    out.reserve(whole.size());
    bool in_space = false;
    for (std::size_t at = 0; at < whole.size();) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8(whole, at, cp);
        if (length == 0) {
            // Broken bytes are compared as they are; the text checks refuse them.
            out += whole[at++];
            in_space = false;
            continue;
        }
        if (is_space(cp)) {
            if (!in_space) out += ' ';
            in_space = true;
        } else {
            out.append(whole, at, length);
            in_space = false;
        }
        at += length;
    }
    return out;
}

std::optional<FactProblem> check_question_unique(const FamilyFact& fact,
                                                 const std::vector<FamilyFact>& family,
                                                 std::optional<std::size_t> replacing) {
    const std::string asked = folded_question(fact.question);
    // An empty question is check_fact_text's to report, so two blank ones are not called the same.
    if (asked.empty()) return std::nullopt;
    for (std::size_t i = 0; i < family.size(); ++i) {
        // Without this skip, saving an edited fact with its question unchanged would clash with
        // its own old entry. A new fact passes nullopt and is compared with the whole list.
        if (replacing && *replacing == i) continue;
        if (folded_question(family[i].question) == asked) {
            return FactProblem{FactField::QUESTION, 0, "family_same_question"};
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> first_repeated_question(const std::vector<FamilyFact>& facts) {
    std::set<std::string> seen;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const std::string asked = folded_question(facts[i].question);
        // The emptiness test comes first so blanks are not put in the set. Questions A, B, A give
        // index 2, the later of the pair.
        if (!asked.empty() && !seen.insert(asked).second) return i;
    }
    return std::nullopt;
}

}  // namespace hwirodam
