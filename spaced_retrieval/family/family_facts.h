// The family's own facts, entered by a caregiver: the record, the templates
// that write the sentence and the question for the common kinds and suggest
// wrong answers of the same kind, and the checks on what was typed. How long
// a text may be is a matter of the screens, measured in fact_fit.
#pragma once

#include "constants.h"

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

inline constexpr std::size_t MAX_FAMILY_FACTS = 8;
inline constexpr std::size_t FAMILY_WRONG_COUNT = 3;

enum class FactKind {
    MEDICINE_TIME,
    HOSPITAL_DAY,
    PERSON_NAME,
    OBJECT_PLACE,
    APPOINTMENT,
    PERSON_FACE,
    FREE,
};

// The kind's name in the facts file; nullopt for a name no kind has.
std::string_view fact_kind_key(FactKind kind);
std::optional<FactKind> fact_kind_from_key(std::string_view key);

struct FamilyFact {
    std::string fact;
    std::string question;
    std::string answer;
    std::vector<std::string> wrong;
    FactKind kind = FactKind::FREE;
    // The photo as the game keeps it (a PNG at most PHOTO_MAX_SIDE on a
    // side); empty for a fact told in words alone.
    std::string photo{};
    friend bool operator==(const FamilyFact&, const FamilyFact&) = default;
};

// What the level generator is given.
FactEntry to_fact_entry(const FamilyFact& fact);
std::vector<FactEntry> to_fact_table(const std::vector<FamilyFact>& facts);

struct FactTemplate {
    FactKind kind;
    std::string name;
    // Whose or what the fact is about, as the template offers it; the
    // caregiver may change it ("약" may become "혈압약").
    std::string subject;
};

// The six templates, in the order they are offered.
extern const std::vector<FactTemplate> FACT_TEMPLATES;
const FactTemplate* find_template(FactKind kind);

// The template's sentence and question around `subject` and `answer`, with
// the particles that fit the subject's last syllable; the wrong answers are
// left empty. A free fact comes back with the answer alone.
FamilyFact fill_template(FactKind kind, const std::string& subject, const std::string& answer);

// Three wrong answers of the fact's kind, drawn from a built-in list without
// the answer and without anything the family's facts already name (another
// grandchild's name is no wrong answer). Empty for a free fact.
std::vector<std::string> suggest_wrong_answers(FactKind kind, const std::string& answer,
                                               const std::vector<FamilyFact>& family,
                                               std::mt19937_64& engine);

// The built-in list a kind's suggestions come from.
const std::vector<std::string>& suggestion_list(FactKind kind);

// Leading and trailing white space removed from every field.
FamilyFact trimmed(const FamilyFact& fact);
std::string trim_text(const std::string& text);

enum class FactField { FACT, QUESTION, ANSWER, WRONG, LIST, PHOTO };

// One thing to mend, with the catalogue key of its message.
struct FactProblem {
    FactField field;
    // Which wrong answer, for FactField::WRONG.
    int index = 0;
    std::string message_key;
    friend bool operator==(const FactProblem&, const FactProblem&) = default;
};

// The checks that need no screen, on the trimmed fields: each filled, no
// control or invisible formatting characters, well-formed UTF-8, three
// wrong answers, the answer and the wrong answers all different.
std::vector<FactProblem> check_fact_text(const FamilyFact& fact);

// A fact to add to `family`: refused once it holds MAX_FAMILY_FACTS.
std::optional<FactProblem> check_room(const std::vector<FamilyFact>& family);

// The question as the player reads it: trimmed, every run of white space one
// space. Two facts whose questions fold alike would be one fact to the
// player and to the records.
std::string folded_question(const std::string& question);

// `fact`'s question against the other facts of `family`; `replacing` is the
// index of the fact it takes the place of, skipped.
std::optional<FactProblem> check_question_unique(const FamilyFact& fact,
                                                 const std::vector<FamilyFact>& family,
                                                 std::optional<std::size_t> replacing);

// The first fact of `facts` (its index) whose question an earlier one asks.
std::optional<std::size_t> first_repeated_question(const std::vector<FamilyFact>& facts);

}  // namespace hwirodam
