// Whether a family fact fits the screens that show it, measured with the
// game's own fonts: the sentence within the study screen's rows, the
// question within the lines the board keeps for it, each option within its
// button; and whether the font can draw every character of them.
#pragma once

#include "../shared/font.h"
#include "family/family_facts.h"

#include <string>
#include <vector>

namespace hwirodam {

// Room for each text, in pixels, on one window.
struct FactFitBoxes {
    // The sentence's row of the study screen; it may run on into the empty
    // row below it, never into the reminder after that.
    int sentence_font_size = 0;
    int sentence_width = 0;
    int sentence_row_height = 0;
    int sentence_rows = 2;
    // The question and the options are drawn in the medium font.
    int medium_font_size = 0;
    int prompt_width = 0;
    int prompt_lines = 2;
    int option_width = 0;
};

// What an option's text keeps clear of its button's rounded ends.
inline constexpr int OPTION_TEXT_INSET = 24;

class FactFit {
  public:
    // One set of boxes per window the fact must fit (the fonts grow with the
    // window's height, the boxes with its width). Opens the fonts each is
    // drawn in through the game's font chain.
    // A fact with a photo is measured in `photo_windows`, where the photo
    // takes its room, when they are given.
    explicit FactFit(const std::vector<FactFitBoxes>& windows,
                     const std::vector<FactFitBoxes>& photo_windows = {});

    // The problems of a fact whose text is otherwise sound, one at most per
    // field, the first window's first.
    std::vector<FactProblem> check(const FamilyFact& fact) const;
    // The characters of `text` the font has no glyph for, in order, once each.
    std::vector<char32_t> missing_glyphs(const std::string& text) const;

  private:
    struct Window {
        FactFitBoxes boxes;
        Font sentence_font;
        Font medium_font;
    };
    std::vector<FactProblem> check_on(const Window& window, const FamilyFact& fact) const;

    std::vector<Window> windows_;
    std::vector<Window> photo_windows_;
};

}  // namespace hwirodam
