#!/usr/bin/env python3
"""The floors of the house, checked on the #include lines of the game's own
sources: a file may include what stands on its own floor or below, never
above; `levels`, `language` and `constants` include no SDL at all; only the
browser floor talks to Emscripten. The page's modules stand on floors of
their own, one folder of `web/js/` each, checked the same way on their
`import` lines. Every source file needs a floor here, so a new module is
placed on purpose.

    floors.py SOURCE
    floors.py --write-table SOURCE   (HACKING.md's floor tables, made anew)
"""
import os
import re
import sys

# The floors, top down, as HACKING.md shows them (its table is made from
# this one, and the check fails when the two differ): the floor's number and
# name, what it may use, the tests that cover it, and its modules. A module
# is a file name without extension, or a prefix ending in "*".
FLOOR_ROWS = [
    (5, "browser", "everything below", "`web_overlay_test`, `web_session_test`, `web_browser`", [
        ("spaced_retrieval/browser/host_page", "the game's calls into the page's window objects"),
        ("spaced_retrieval/web_dom_overlay*", "the payload, the renderer's drawing recorded"),
        ("spaced_retrieval/browser/web_loop", "the browser loop's sleep on still screens and the frames it slept"),
        ("spaced_retrieval/browser/web_session*", "the page's handle on the session: "
         "`web_session_browser.cpp` installs `Module.hwirodamSession` with `EM_JS`"),
        ("spaced_retrieval/browser/game_facts_module", "run by the web build under Node: writes the page's "
         "`game-facts.js` from `page_start_facts()`"),
        # The browser entry lives beside the native one.
        ("spaced_retrieval/main", "both entries"),
    ]),
    (4, "engine", "floors 1–3",
     "`engine_test`, `engine_settings_test`, `engine_menu_test`, `engine_records_test`, "
     "`play_screen_test`, `family_photo_game_test`, soak, "
     "`e2e_native_*`", [
        ("spaced_retrieval/choice_engine*",
         "the frame step, the state table, scoring, session hooks, the stack of screens over "
         "the menu; `choice_engine_play.cpp` the play screen drawn, `choice_engine_records.cpp` "
         "the records' figures and report"),
        ("spaced_retrieval/screens/play_screen", "play-screen layout, content blocks, pictures"),
        ("spaced_retrieval/screens/over_menu_screen",
         "what stands over the menu: input, drawing, revision, outcome"),
        ("spaced_retrieval/screens/settings_screen", "the settings' rows, from the settings table"),
        ("spaced_retrieval/screens/records_screen", "the records' view: its pages and buttons"),
        ("spaced_retrieval/family/caregiver_screen",
         "the caregiver's area over the menu, its preview and its way to the records"),
        ("spaced_retrieval/game", "this game's parameters"),
        ("spaced_retrieval/system/test_faults*", "the failure tests' F9, on or off"),
    ]),
    (3, "presentation", "floors 1–2",
     "`ui_test`, `platform_utils_test`, `font_*_test`, `fact_fit_test`, `fact_photo_test`, `family_photos_test`, `text_field_test`, "
     "`caregiver_area_test`, `engine_records_test`", [
        ("spaced_retrieval/ui", "`UIRenderer`: menu, top bar, toast, overlays, guide"),
        ("spaced_retrieval/fonts/ui_font", "the font chain"),
        ("spaced_retrieval/platform_utils",
         "display metrics, resource paths, pointer mapping, the family facts file's place"),
        ("spaced_retrieval/family/fact_fit", "whether a family fact fits the screens, measured"),
        ("spaced_retrieval/family/fact_photo",
         "a fact's photo: read as outside input, turned upright, scaled, kept private"),
        ("spaced_retrieval/family/text_field", "a typed line with the input method's composition"),
        ("spaced_retrieval/family/caregiver_area",
         "the caregiver's screens: the number, the facts, the form, moving and erasing"),
        ("spaced_retrieval/family/caregiver_training",
         "the caregiver's training screen: the facts in training, a session's length"),
        ("spaced_retrieval/system/platform_paths_*", "per system"),
        ("spaced_retrieval/fonts/system_font_*", "per system"),
        ("spaced_retrieval/system/platform_exit*", "per system"),
        ("spaced_retrieval/records/records_view", "the caregiver's view of the records, a page at a time"),
        ("spaced_retrieval/system/platform_open*", "the report opened by the system, per system"),
        ("spaced_retrieval/system/file_chooser*",
         "the system's file chooser, per system, and the game's own list of files to import"),
        ("spaced_retrieval/speech/system_voice*", "the system's Korean voice, per system"),
    ]),
    (2, "content", "floor 1's SDL-free value types only (`hwirodam_types`)",
     "`levels_test`, `levels_tables_test`, `language_test`, `constants_test`, "
     "`family_facts_test`, `family_store_test`, `family_file_test`, `caregiver_gate_test`, "
     "`player_settings_test`, `answer_summary_test`, `korean_numbers_test`, "
     "`family_schedule_test`, `training_store_test`, `training_sheet_test`", [
        ("spaced_retrieval/levels", "the level generator"),
        ("spaced_retrieval/language", "the text catalogue"),
        ("spaced_retrieval/constants", "display values, palette, `GAME_STATES`"),
        ("spaced_retrieval/family/family_facts", "the family's facts: record, templates, checks"),
        ("spaced_retrieval/family/caregiver_pin", "the caregiver's number as a salted hash"),
        ("spaced_retrieval/family/caregiver_gate", "the number chosen, asked, forgotten"),
        ("spaced_retrieval/family/family_store", "the facts file"),
        ("spaced_retrieval/family/family_schedule",
         "the family game's schedule: cold questions, intervals, learned and checked"),
        ("spaced_retrieval/family/training_store", "each fact's training, kept beside the facts"),
        ("spaced_retrieval/records/training_sheet",
         "the family's facts as a data sheet: each fact's state, a line a session"),
        ("spaced_retrieval/settings/player_settings", "the player's settings record and its JSON file"),
        ("spaced_retrieval/settings/resume_point", "where a stopped run goes on"),
        ("spaced_retrieval/records/answer_summary",
         "each fact's figures from the answers, kept beside the answers file"),
        ("spaced_retrieval/records/records_report", "the caregiver's one-page report as HTML"),
        ("spaced_retrieval/speech/korean_numbers", "numbers in digits said as people say them"),
        ("spaced_retrieval/speech/spoken_screen", "what a screen reads aloud, only what is new"),
    ]),
    (1, "family-shared", "SDL, SDL_ttf, the standard library",
     "`senior_helpers_test`, `keyboard_nav_test`, `session_logger_test`, "
     "`session_log_append_test`, `session_checkpoint_test`, `answer_log_test`, "
     "`surface_draw_test`", [
        ("shared/*", "`senior_helpers`, `keyboard_nav`, `shared_session_logger` (with "
         "`session_log_files_*` per system, `pending_rows` for rows the log does not take yet, "
         "`session_checkpoint` for the running session), `data_files` (reading, replacing and "
         "setting aside the game's data files, per system and without SDL, which the content "
         "floor uses too), `user_data_dir` (the per-user folder, "
         "per system), `answer_log` (one row per answer, beside the session file), `surface_draw`, `font`, `types.h`, `utf8.h`, `sdl_handles.h`"),
    ]),
]
FLOORS = {pattern: floor for floor, _, _, _, modules in FLOOR_ROWS for pattern, _ in modules}
# The content floor uses no SDL.
NO_SDL = {pattern for floor, _, _, _, modules in FLOOR_ROWS if floor == 2 for pattern, _ in modules}
BROWSER = 5
DIRS = ("shared", "spaced_retrieval")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

# The page's floors, top down, one folder of web/js each; page.js wires
# them all together. HACKING.md's page table is made from this one and the
# modules in each folder.
PAGE_ROWS = [
    (5, "web/page.js", "wires the modules together and loads the game"),
    (4, "web/js/app", "the application around the view: start-up, one tab plays, offline"),
    (3, "web/js/view", "what is drawn over the canvas, shown in dialogs and said aloud"),
    (2, "web/js/store", "what else the page keeps on the device: the player's settings, "
     "the family's facts, the answers and their figures"),
    (2, "web/js/log", "the session log, kept in IndexedDB by every tab, and read back"),
    (1, "web/js/base", "what every part shares: the payload read, the page's state, the bridges"),
]
PAGE_FLOORS = {where: floor for floor, where, _ in PAGE_ROWS}
HACKING = "HACKING.md"
TABLE_BEGIN = "<!-- the floors, made by tests/checks/floors.py: begin -->"
TABLE_END = "<!-- the floors, made by tests/checks/floors.py: end -->"
PAGE_DIR = "web/js"
# Static imports and re-exports (the module path after `from`, possibly over
# several lines), bare imports, and dynamic ones.
IMPORT = re.compile(
    r"""(?:^[ \t]*(?:import|export)\b[^;'"]*?\bfrom\s*|^[ \t]*import\s*|\bimport\s*\(\s*)(['"])([^'"]+)\1""",
    re.M)


def matches(module, pattern):
    return module.startswith(pattern[:-1]) if pattern.endswith("*") else module == pattern


def no_sdl(module):
    return any(matches(module, pattern) for pattern in NO_SDL)


def floor_of(module):
    for pattern, floor in FLOORS.items():
        if pattern.endswith("*") and module.startswith(pattern[:-1]):
            return floor
        if module == pattern:
            return floor
    return None


def page_floor_of(rel):
    if rel in PAGE_FLOORS:
        return PAGE_FLOORS[rel]
    return PAGE_FLOORS.get(os.path.dirname(rel))


def page_problems(source):
    if not os.path.isdir(os.path.join(source, PAGE_DIR)):
        return []
    modules = ["web/page.js"] if os.path.isfile(os.path.join(source, "web/page.js")) else []
    for folder, dirs, names in os.walk(os.path.join(source, PAGE_DIR)):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(".js"):
                modules.append(os.path.relpath(os.path.join(folder, name), source).replace(os.sep, "/"))
    found = []
    for path in modules:
        floor = page_floor_of(path)
        if floor is None:
            found.append(f"{path}: no floor; put it in a folder that has one in tests/checks/floors.py")
            continue
        with open(os.path.join(source, path), encoding="utf-8") as f:
            text = f.read()
        for m in IMPORT.finditer(text):
            imported = m.group(2)
            if not imported.startswith("."):
                continue
            line = text.count("\n", 0, m.start()) + 1
            target = os.path.normpath(os.path.join(os.path.dirname(path), imported)).replace(os.sep, "/")
            target_floor = page_floor_of(target)
            where = f"{path}:{line}: import '{imported}'"
            if target_floor is None:
                found.append(f"{where}: {target} has no floor")
            elif target_floor > floor:
                found.append(f"{where}: page floor {floor} imports page floor {target_floor}")
    return found


def page_modules(source, folder):
    path = os.path.join(source, folder)
    if not os.path.isdir(path):
        return []
    return sorted(os.path.splitext(n)[0] for n in os.listdir(path) if n.endswith(".js"))


def table(source):
    # A row per floor, then a row per module, so that no line runs on.
    lines = ["| Floor | May use | Tests that cover it |", "|---|---|---|"]
    for floor, name, uses, tests, modules in FLOOR_ROWS:
        lines.append(f"| {floor} {name} | {uses} | {tests} |")
    lines += ["", "| Floor | Module | What it holds |", "|---|---|---|"]
    for floor, name, uses, tests, modules in FLOOR_ROWS:
        for pattern, what in modules:
            lines.append(f"| {floor} | `{pattern}` | {what} |")
    lines += ["", "| Page floor | What | Modules |", "|---|---|---|"]
    for floor, where, what in PAGE_ROWS:
        names = [os.path.basename(where)] if where.endswith(".js") else page_modules(source, where)
        listed = ", ".join(f"`{n}`" for n in names)
        lines.append(f"| {floor} `{where}` | {what} | {listed} |")
    return "\n".join(lines) + "\n"


def hacking_parts(text):
    begin = text.find(TABLE_BEGIN)
    end = text.find(TABLE_END)
    if begin < 0 or end < begin:
        return None
    start = begin + len(TABLE_BEGIN) + 1
    return text[:start], text[start:end], text[end:]


def hacking_problems(source):
    path = os.path.join(source, HACKING)
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8") as f:
        parts = hacking_parts(f.read())
    if parts is None:
        return [f"{HACKING}: no floor table between its markers"]
    if parts[1] != table(source):
        return [f"{HACKING}: its floor table differs from the check's; "
                f"tests/checks/floors.py --write-table writes it anew"]
    return []


def write_table(source):
    path = os.path.join(source, HACKING)
    with open(path, encoding="utf-8") as f:
        parts = hacking_parts(f.read())
    if parts is None:
        print(f"{HACKING}: no floor table between its markers", file=sys.stderr)
        return 1
    with open(path, "w", encoding="utf-8") as f:
        f.write(parts[0] + table(source) + parts[2])
    return 0


def source_files(source, d):
    """The .h and .cpp files under d, its sub-folders too (not assets/), as
    paths relative to d."""
    found = []
    for folder, dirs, names in os.walk(os.path.join(source, d)):
        dirs[:] = sorted(x for x in dirs if x != "assets")
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                found.append(os.path.relpath(os.path.join(folder, name), os.path.join(source, d)).replace(os.sep, "/"))
    return found


def problems(source):
    found = page_problems(source) + hacking_problems(source)
    for d in DIRS:
        for name in source_files(source, d):
            path = f"{d}/{name}"
            module = os.path.splitext(path)[0]
            floor = floor_of(module)
            if floor is None:
                found.append(f"{path}: no floor; give its module one in tests/checks/floors.py")
                continue
            with open(os.path.join(source, path), encoding="utf-8") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                kind, header = m.groups()
                where = f"{path}:{line}: #include {kind}{header}{'>' if kind == '<' else kind}"
                if kind == "<":
                    base = header.split("/")[0]
                    if no_sdl(module) and base.startswith("SDL"):
                        found.append(f"{where}: content uses no SDL")
                    if floor < BROWSER and base.startswith("emscripten"):
                        found.append(f"{where}: only the browser floor talks to JavaScript")
                    continue
                target = os.path.normpath(os.path.join(d, header))
                if not os.path.exists(os.path.join(source, target)):
                    continue
                target_floor = floor_of(os.path.splitext(target)[0])
                if target_floor is not None and target_floor > floor:
                    found.append(f"{where}: floor {floor} includes floor {target_floor}")
    return found


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--write-table":
        return write_table(os.path.realpath(sys.argv[2]))
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems(os.path.realpath(sys.argv[1]))
    for p in found:
        print(p)
    print(f"floors: {len(found)} problems")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
