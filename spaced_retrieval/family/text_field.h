// One line of text a caregiver types: the text, the cursor, and the input
// method's composition that is not text yet (a Hangul syllable being
// built), edited by SDL's text-input, text-editing and key events, and
// drawn as a large field in the renderer's style.
#pragma once

#include "../shared/font.h"
#include "../shared/sdl_handles.h"

#include <SDL.h>

#include <cstddef>
#include <string>

namespace hwirodam {

class TextField {
  public:
    // Longer than any text the screens can show; the checks say so first.
    static constexpr std::size_t MAX_BYTES = 400;

    explicit TextField(std::string text = {});

    // Takes an event meant for the focused field; true when it changed what
    // the field shows.
    bool handle_event(const SDL_Event& event);

    const std::string& text() const { return text_; }
    // A byte offset into text(), always on a character's first byte.
    std::size_t cursor() const { return cursor_; }
    const std::string& composition() const { return composition_; }
    // The text with the composition at the cursor, as it is drawn.
    std::string shown_text() const;

    void set_text(std::string text);
    // Pasted or given text: line breaks and tabs become spaces, other
    // control characters and broken bytes are dropped.
    void insert(const std::string& text);

    // Ctrl+A (Cmd+A): the whole text chosen, so that what is typed, pasted
    // or deleted next takes its place; any move of the cursor lets it go.
    bool all_selected() const { return all_selected_; }

  private:
    bool handle_key(const SDL_KeyboardEvent& key);
    // The chosen text gone, before what takes its place.
    void drop_selected();

    std::string text_;
    std::size_t cursor_ = 0;
    std::string composition_;
    bool all_selected_ = false;
};

// Layout of a field: the inner inset of its text and the caret's width.
inline constexpr int TEXT_FIELD_INSET = 20;
inline constexpr int TEXT_FIELD_RADIUS = 14;
inline constexpr int TEXT_FIELD_OUTLINE = 3;
inline constexpr int TEXT_FIELD_CARET = 3;
inline constexpr int TEXT_FIELD_UNDERLINE = 3;

struct TextFieldView {
    // Left edge of the shown text (it moves left when the caret would pass
    // the field's right inset), the caret's x, and the composition's span.
    int text_x = 0;
    int caret_x = 0;
    int composition_x = 0;
    int composition_w = 0;
};

// Where the text, the caret and the composition go in `rect`.
TextFieldView text_field_view(const TextField& field, const Font& font, const Rect& rect);

// White panel with the board's outline (the focus colour when focused),
// the text in `font` (on the soft blue of a selection when all is chosen),
// the composition underlined, and the caret when focused.
void draw_text_field(SDL_Surface* screen, const Rect& rect, const TextField& field,
                     const Font& font, bool focused);

}  // namespace hwirodam
