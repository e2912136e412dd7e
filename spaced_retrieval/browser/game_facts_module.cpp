// Writes the page's game-facts.js, the module the page reads the game's
// canvas, top bar and log files from before the game's own code has loaded.
// The web build runs it under Node, so every value is the browser build's.
#include "browser/web_session.h"

#include <fstream>
#include <iostream>

namespace {

constexpr const char* HEAD =
    R"(// Made by the web build from the game's own code (page_start_facts).
function frozen(value) {
  if (value && typeof value === 'object') for (const v of Object.values(value)) frozen(v);
  return Object.freeze(value);
}
export const GAME_FACTS = frozen()";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: game_facts_module OUTPUT.js\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << HEAD << hwirodam::page_start_facts() << ");\n";
    out.close();
    return out ? 0 : 1;
}
