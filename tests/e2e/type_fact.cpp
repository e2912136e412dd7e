// A window with one of the caregiver's text fields, for typing into it from
// outside as a person does: what the field holds when Return is pressed
// becomes the answer of a medicine-time fact, stored in the player's facts
// file. Its picture at that moment goes to the PNG file named by argv[1].
#include "family/family_store.h"
#include "family/text_field.h"
#include "levels.h"
#include "platform_utils.h"
#include "sdl_handles.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <string>

using namespace hwirodam;

int main(int argc, char** argv) {
    if (argc != 2 || SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return 2;
    const Rect field_rect{40, 40, 700, 100};
    WindowPtr window(SDL_CreateWindow("hwirodam-type-fact", SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, 780, 180, SDL_WINDOW_SHOWN));
    if (!window) return 2;
    const Font font = load_ui_font(49);
    SurfacePtr frame(SDL_CreateRGBSurfaceWithFormat(0, 780, 180, 32, SDL_PIXELFORMAT_ARGB8888));
    TextField field;
    SDL_StartTextInput();
    SDL_SetTextInputRect(nullptr);
    for (;;) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100) == 0) continue;
        if (event.type == SDL_QUIT) return 1;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN) break;
        field.handle_event(event);
        SDL_FillRect(frame.get(), nullptr, SDL_MapRGB(frame->format, 248, 249, 254));
        draw_text_field(frame.get(), field_rect, field, font, true);
        SDL_BlitSurface(frame.get(), nullptr, SDL_GetWindowSurface(window.get()), nullptr);
        SDL_UpdateWindowSurface(window.get());
    }
    IMG_SavePNG(frame.get(), argv[1]);

    const std::optional<std::filesystem::path> file = family_facts_file();
    if (!file) return 3;
    FamilyStore store(*file);
    store.load();
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", field.text());
    fact.wrong =
        suggest_wrong_answers(fact.kind, fact.answer, store.record().facts, random_engine());
    if (const std::optional<std::string> refused = store.add_fact(fact)) {
        std::printf("refused %s\n", refused->c_str());
        return 4;
    }
    std::printf("stored %s\n", fact.fact.c_str());
    return 0;
}
