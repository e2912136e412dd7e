// Moves an exported file of the family's facts through the native game:
// imported into a facts file of its own with the game's checks and its real
// fonts, as a computer that takes the file from a tablet does, then exported
// again. The browser tests hand it the page's export and import its output.
//
//     family_file_tool IN OUT
//
// Prints the imported facts' count, or the catalogue key of the refusal
// (exit status 1).
#include "family/fact_fit.h"
#include "family/fact_photo.h"
#include "family/family_store.h"
#include "game.h"
#include "screens/play_screen.h"
#include "test_support.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    using namespace hwirodam;
    if (argc != 3) {
        std::cerr << "usage: family_file_tool IN OUT\n";
        return 2;
    }
    test::SdlSession sdl;
    test::TempDir dir;
    const FactFit fit(fact_fit_windows(Game::OPTION_COLUMNS),
                      fact_fit_windows(Game::OPTION_COLUMNS, true));
    FamilyStore store(
        dir.path() / "family" / "family_facts.json",
        [&fit](const FamilyFact& fact) { return fit.check(fact); }, is_kept_photo);
    store.load();
    if (const auto refused = store.import_text(test::read_file(argv[1]))) {
        std::cout << *refused << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << store.export_text();
    out.close();
    if (!out) {
        std::cerr << "family_file_tool: cannot write " << argv[2] << "\n";
        return 2;
    }
    std::cout << store.record().facts.size() << "\n";
    return 0;
}
