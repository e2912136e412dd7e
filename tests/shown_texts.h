// What the player can see, for the font tests: every text the game can put on
// the screen, and an independent UTF-8 decoder to turn it into code points.
#pragma once

#include "constants.h"
#include "family/family_facts.h"
#include "language.h"
#include "levels.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hwirodam::test {

// Code points of a UTF-8 string; nullopt when the bytes are not valid UTF-8.
inline std::optional<std::vector<std::uint32_t>> decode_utf8(const std::string& text) {
    std::vector<std::uint32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + static_cast<std::size_t>(extra) >= text.size() && extra > 0) {
            return std::nullopt;  // cut short
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

struct ShownText {
    std::string where;
    std::string text;
};

// Every text the native game can put on the screen.
inline std::vector<ShownText> shown_texts() {
    std::vector<ShownText> texts{
        {"GAME_TITLE", GAME_TITLE},
        {"GAME_SUBTITLE", GAME_SUBTITLE},
        {"PAPER_BASIS", PAPER_BASIS},
        {"LICENSE_TEXT", LICENSE_TEXT},
        // Lines the engine composes around numbers.
        {"level score line", "이번 단계 점수 12 / 12"},
        {"run score line", "전체 점수 240 / 240"},
        {"printable ASCII",
         [] {
             std::string ascii;
             for (char c = 0x20; c < 0x7F; ++c) {
                 ascii.push_back(c);
             }
             return ascii;
         }()},
    };
    for (const auto& [key, value] : TRANSLATIONS) {
        texts.push_back({"TRANSLATIONS." + key, value});
    }
    for (const FactEntry& f : FACTS) {
        texts.push_back({"FACTS fact", f.fact});
        texts.push_back({"FACTS question", f.question});
        texts.push_back({"FACTS answer", f.answer});
        for (const auto& w : f.wrong) {
            texts.push_back({"FACTS wrong", w});
        }
    }
    for (const FillerEntry& f : FILLERS) {
        texts.push_back({"FILLERS question", f.question});
        texts.push_back({"FILLERS answer", f.answer});
        for (const auto& w : f.wrong) {
            texts.push_back({"FILLERS wrong", w});
        }
    }
    // What the family templates write and suggest.
    for (const FactTemplate& t : FACT_TEMPLATES) {
        texts.push_back({"FACT_TEMPLATES name", t.name});
        const FamilyFact filled = fill_template(t.kind, t.subject, "");
        texts.push_back({"FACT_TEMPLATES fact", filled.fact});
        texts.push_back({"FACT_TEMPLATES question", filled.question});
        for (const std::string& s : suggestion_list(t.kind)) {
            texts.push_back({"FACT_TEMPLATES suggestion", s});
        }
    }
    // The study screens and trials as the generator hands them out.
    LevelManager levels;
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
        levels.start_level(level);
        for (const StudyScreen& s : levels.study_screens) {
            texts.push_back({"study title", s.title});
            for (const auto& line : s.lines) {
                texts.push_back({"study line", line});
            }
        }
        for (const Trial& t : levels.trials) {
            texts.push_back({"trial prompt", t.prompt});
            texts.push_back({"trial study text", t.study_text});
            for (const auto& o : t.options) {
                texts.push_back({"trial option", o});
            }
        }
    }
    return texts;
}

}  // namespace hwirodam::test
