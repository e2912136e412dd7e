/*
 * A one-line text editor fed by SDL events, and the code that measures and paints it. Typed,
 * pasted and preset text all passes through insert, which cleans it and trims it to MAX_BYTES. The
 * cursor is a byte offset into text_ kept at the start of a character, and the only selection is
 * the whole text, held as a flag. A syllable still being composed stays apart from text_ until the
 * input method commits it. Drawing keeps no scroll position: text_field_view works it out afresh
 * from the cursor.
 */
#include "family/text_field.h"

#include "../shared/surface_draw.h"
#include "../shared/utf8.h"
#include "constants.h"

#include <algorithm>
#include <utility>

namespace hwirodam {

namespace {

// Start of the character before `at`.
std::size_t previous_start(const std::string& text, std::size_t at) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so the loop steps back over them to a lead
    // byte. In "a가" (1 + 3 bytes) it goes from 4 through 3 and 2 to 1. At 0 it returns 0.
    std::size_t i = at;
    while (i > 0) {
        --i;
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) break;
    }
    return i;
}

std::size_t next_start(const std::string& text, std::size_t at) {
    if (at >= text.size()) return text.size();
    char32_t cp = 0;
    const std::size_t length = decode_utf8(text, at, cp);
    // A length of 0 means the bytes could not be decoded. Stepping one byte anyway keeps the loops
    // in word_end moving.
    return at + std::max<std::size_t>(length, 1);
}

// Only whole, printable characters; what a line cannot hold becomes a space.
std::string cleaned(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8(text, i, cp);
        if (length == 0) {
            ++i;
            continue;
        }
        if (cp == U'\n' || cp == U'\r' || cp == U'\t') {
            // A pasted "\r\n" is one break.
            if (!(cp == U'\n' && !out.empty() && i > 0 && text[i - 1] == '\r')) out += ' ';
        } else if (cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F)) {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

bool command(const SDL_KeyboardEvent& key) {
    return (key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
}

// Ctrl moves and deletes by words, as Alt does on a Mac.
bool by_word(const SDL_KeyboardEvent& key) {
    return (key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
}

// Whether the character at `at` is a gap between words.
bool gap_at(const std::string& text, std::size_t at) {
    char32_t cp = 0;
    return decode_utf8(text, at, cp) > 0 && (cp == U' ' || cp == U'\u3000');
}

// Where the word before `at` starts: back over the gaps, then the letters.
std::size_t word_start(const std::string& text, std::size_t at) {
    // In "ab cd " from 6 the first loop reaches 5 and the second 3, so a word backspace takes "cd
    // " and leaves "ab ".
    std::size_t i = at;
    while (i > 0 && gap_at(text, previous_start(text, i))) i = previous_start(text, i);
    while (i > 0 && !gap_at(text, previous_start(text, i))) i = previous_start(text, i);
    return i;
}

// Where the word after `at` ends: on over the gaps, then the letters.
std::size_t word_end(const std::string& text, std::size_t at) {
    // In "ab cd" from 2 this passes the gap to 3 and the word to 5, so a word delete takes " cd".
    std::size_t i = at;
    while (i < text.size() && gap_at(text, i)) i = next_start(text, i);
    while (i < text.size() && !gap_at(text, i)) i = next_start(text, i);
    return i;
}

}  // namespace

TextField::TextField(std::string text) { set_text(std::move(text)); }

void TextField::set_text(std::string text) {
    // Everything is emptied first so that insert has the full MAX_BYTES to fill and leaves the
    // cursor at the end of what it kept.
    text_.clear();
    cursor_ = 0;
    composition_.clear();
    all_selected_ = false;
    insert(text);
}

void TextField::drop_selected() {
    if (!all_selected_) return;
    all_selected_ = false;
    text_.clear();
    // The cursor must not point past the emptied text, since insert uses it as a position.
    cursor_ = 0;
}

void TextField::insert(const std::string& text) {
    std::string piece = cleaned(text);
    // Cut at a character's start so that the field never holds half of one.
    std::size_t room = MAX_BYTES > text_.size() ? MAX_BYTES - text_.size() : 0;
    if (piece.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(piece[room]) & 0xC0) == 0x80) --room;
        // With room for 4 bytes and a piece of 3-byte characters, byte 4 is a continuation byte,
        // so the cut moves back to 3 and one whole character is kept.
        piece.resize(room);
    }
    text_.insert(cursor_, piece);
    cursor_ += piece.size();
}

std::string TextField::shown_text() const {
    std::string shown = text_;
    shown.insert(cursor_, composition_);
    return shown;
}

bool TextField::handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_TEXTINPUT:
            // The selection goes before the insert, so its bytes count as free room and the new
            // text starts at 0.
            drop_selected();
            composition_.clear();
            insert(event.text.text);
            return true;
        case SDL_TEXTEDITING: {
            const std::string next = event.edit.text;
            if (next == composition_) return false;
            // A syllable begun over the chosen text replaces it.
            if (!next.empty()) drop_selected();
            composition_ = next;
            return true;
        }
        case SDL_KEYDOWN:
            // While a syllable is being composed, its keys belong to the input method.
            if (!composition_.empty()) return false;
            return handle_key(event.key);
        default:
            return false;
    }
}

bool TextField::handle_key(const SDL_KeyboardEvent& event) {
    const SDL_Keycode key = event.keysym.sym;
    const std::size_t before = cursor_;
    const std::size_t length = text_.size();
    const bool was_selected = all_selected_;
    if (key == SDLK_a && command(event)) {
        // An empty field is never marked as selected. The cursor goes to the end, which Right and
        // End rely on when they let the selection go.
        all_selected_ = !text_.empty();
        cursor_ = text_.size();
        return all_selected_ != was_selected;
    }
    if (key == SDLK_v && command(event)) {
        if (SDL_HasClipboardText() == SDL_TRUE) {
            char* pasted = SDL_GetClipboardText();
            if (pasted != nullptr) {
                drop_selected();
                insert(pasted);
                // SDL hands over an allocated copy of the clipboard, which the caller must release
                // with SDL_free.
                SDL_free(pasted);
            }
        }
        // Pasting "xyz" over a selected "abc" leaves both cursor and length at 3; only the
        // selection flag shows that something changed.
        return cursor_ != before || text_.size() != length || was_selected != all_selected_;
    }
    if (all_selected_ && (key == SDLK_BACKSPACE || key == SDLK_DELETE)) {
        drop_selected();
        return true;
    }
    if (key == SDLK_BACKSPACE || key == SDLK_DELETE || key == SDLK_LEFT || key == SDLK_RIGHT ||
        key == SDLK_HOME || key == SDLK_END) {
        // A move lets the selection go; the cursor starts from its end or its start.
        all_selected_ = false;
        if (was_selected && (key == SDLK_LEFT || key == SDLK_HOME)) cursor_ = 0;
    }
    // The first arrow press only lets the selection go: Left ends at the start of the text, Right
    // at its end, with no further step.
    if (was_selected && (key == SDLK_LEFT || key == SDLK_RIGHT)) {
        return true;
    }
    if (key == SDLK_BACKSPACE && cursor_ > 0) {
        const std::size_t start =
            by_word(event) ? word_start(text_, cursor_) : previous_start(text_, cursor_);
        text_.erase(start, cursor_ - start);
        cursor_ = start;
    } else if (key == SDLK_DELETE && cursor_ < text_.size()) {
        const std::size_t end =
            by_word(event) ? word_end(text_, cursor_) : next_start(text_, cursor_);
        // The cursor stays put here, so the change in length is what makes the final return true.
        text_.erase(cursor_, end - cursor_);
    } else if (key == SDLK_LEFT) {
        cursor_ = by_word(event) ? word_start(text_, cursor_) : previous_start(text_, cursor_);
    } else if (key == SDLK_RIGHT) {
        cursor_ = by_word(event) ? word_end(text_, cursor_) : next_start(text_, cursor_);
    } else if (key == SDLK_HOME) {
        cursor_ = 0;
    } else if (key == SDLK_END) {
        cursor_ = text_.size();
    }
    // A key that changes nothing, such as Left at the start, returns false.
    return cursor_ != before || text_.size() != length || was_selected != all_selected_;
}

TextFieldView text_field_view(const TextField& field, const Font& font, const Rect& rect) {
    TextFieldView view;
    const int left = rect.x + TEXT_FIELD_INSET;
    const int right = rect.right() - TEXT_FIELD_INSET;
    const std::string before = field.text().substr(0, field.cursor());
    const int composed = font.measure(field.composition());
    // The caret stands after the composition, where the next letter goes.
    const int caret_offset = font.measure(before) + composed;
    view.text_x = left;
    // When the text up to the caret is too wide, it slides left until the caret sits on the right
    // edge. With left 10, right 110 and an offset of 130, text_x is -20 and caret_x is 110.
    if (left + caret_offset > right) view.text_x = right - caret_offset;
    view.composition_x = view.text_x + font.measure(before);
    view.composition_w = composed;
    view.caret_x = view.text_x + caret_offset;
    return view;
}

void draw_text_field(SDL_Surface* screen, const Rect& rect, const TextField& field,
                     const Font& font, bool focused) {
    fill_rounded_rect(screen, rect, COLORS.WHITE, TEXT_FIELD_RADIUS);
    outline_rounded_rect(screen, rect, focused ? COLORS.ACCENT : COLORS.PANEL_BORDER,
                         TEXT_FIELD_RADIUS, TEXT_FIELD_OUTLINE);
    const TextFieldView view = text_field_view(field, font, rect);
    const int text_top = rect.y + (rect.h - font.height()) / 2;
    // What scrolls out at the sides is clipped to the field's inner room.
    const int margin = TEXT_FIELD_INSET / 2;
    // Clipping at half the inset leaves a strip beyond the right edge of the text, where a caret
    // held at that edge is drawn.
    SDL_Rect inner{rect.x + margin, rect.y, rect.w - 2 * margin, rect.h};
    SDL_Rect saved{};
    SDL_GetClipRect(screen, &saved);
    SDL_SetClipRect(screen, &inner);
    // Painted before the text so that the letters stand on top of the highlight.
    if (field.all_selected()) {
        SDL_Rect chosen{view.text_x, text_top, font.measure(field.text()), font.height()};
        const Color c = COLORS.SOFT_BLUE;
        SDL_FillRect(screen, &chosen, SDL_MapRGB(screen->format, c.r, c.g, c.b));
    }
    if (SurfacePtr image = font.render(field.shown_text(), COLORS.BLACK)) {
        blit_at(screen, image.get(), view.text_x, text_top);
    }
    // The underline marks the part that is not yet in text_.
    if (view.composition_w > 0) {
        SDL_Rect line{view.composition_x, text_top + font.height() - TEXT_FIELD_UNDERLINE,
                      view.composition_w, TEXT_FIELD_UNDERLINE};
        const Color c = COLORS.HEADER;
        SDL_FillRect(screen, &line, SDL_MapRGB(screen->format, c.r, c.g, c.b));
    }
    if (focused) {
        SDL_Rect caret{view.caret_x, text_top, TEXT_FIELD_CARET, font.height()};
        const Color c = COLORS.BLACK;
        SDL_FillRect(screen, &caret, SDL_MapRGB(screen->format, c.r, c.g, c.b));
    }
    // The caller's clip is put back, or later drawing would stay confined to this field.
    SDL_SetClipRect(screen, &saved);
}

}  // namespace hwirodam
