/*
 * Holds the game's fixed Korean texts and hands them out by key. A LanguageManager built without
 * arguments reads the shared tables here, while one given its own texts reads only those. A key
 * that is not found comes back as itself, so a gap shows on the screen instead of stopping the
 * game.
 */
#include "language.h"

#include <utility>

namespace hwirodam {

// The title, subtitle and basis must stay above TRANSLATIONS. The table copies two of them while
// it is being built, and within one file such objects are built from top to bottom.
const std::string GAME_TITLE = "휘로담";
const std::string GAME_SUBTITLE = "한 가지를 외워 두고 사이사이 다시 떠올려 보세요.";
const std::string PAPER_BASIS = "간격을 둔 반복 회상 훈련 · 관련 연구를 참고했습니다";

const std::string KOREAN_FONT_MISSING = "Korean font not found - install fonts-nanum";

// One line feed after every line, the last included.
const std::string LICENSE_TEXT =
    "휘로담 안내\n"
    "\n"
    "연구 힌트\n"
    "- 한 번에 몰아서 외우는 것보다, 사이를 두고 여러 번 떠올리는 편이 훨씬 오래 남습니다.\n"
    "  이를 간격회상(spaced retrieval)이라고 합니다.\n"
    "- 기억에 어려움이 있는 분도 이 방법으로는 새 정보를 익히고 유지할 수 있다는 연구가 있습니다.\n"
    "- 사이에 나오는 쉬운 문제들은 간격을 만들어 주는 역할입니다. 부담 없이 답하시면 됩니다.\n"
    "\n"
    "조작 방법\n"
    "- 먼저 외워 둘 내용을 하나 보여 줍니다.\n"
    "- 다 보셨으면 화면을 누르거나 스페이스를 누르세요.\n"
    "- 사이사이 쉬운 문제가 나오고, 중간중간 외운 내용을 다시 물어봅니다.\n"
    "- 단계가 오르면 다시 묻기까지의 간격이 점점 길어집니다.\n"
    "\n"
    "이 게임에 나오는 내용은 훈련을 위해 지어낸 것입니다.\n"
    "\n"
    "이 게임은 인지 훈련을 돕는 도구이며, 치매를 진단하거나 치료하지 않습니다.\n"
    "특정 기관의 검사나 프로그램과는 관련이 없습니다.\n"
    "자세한 참고 연구는 함께 들어 있는 RESEARCH_BASIS.md 에 적어 두었습니다.\n";

// Texts with {path} are returned by get_text() with the mark still in them; filling it in is left
// to the caller.
const std::map<std::string, std::string> TRANSLATIONS{
    {"press_space", "화면을 눌러 시작하세요"},
    {"controls", GAME_SUBTITLE},
    {"level", "단계"},
    {"question", "문항"},
    {"score", "점수"},
    {"study_hint", "연구 힌트"},
    {"paper_basis", PAPER_BASIS},
    {"pick_answer", "알맞은 답을 골라 주세요."},
    {"study_now", "외워 둘 내용을 보세요."},
    {"study_continue", "다 외우셨으면 화면을 누르거나 스페이스를 누르세요."},
    {"correct", "맞았습니다."},
    {"wrong", "괜찮습니다. 천천히 다시 떠올려 보세요."},
    {"complete", "단계를 마쳤습니다."},
    {"all_complete", "모든 단계를 마쳤습니다."},
    {"next_level", "화면을 누르면 다음 단계로 갑니다."},
    {"menu", "화면을 누르면 처음 화면으로 돌아갑니다."},
    {"press_i", "I: 게임 안내"},
    {"license_title", "게임 안내"},
    {"press_esc", "ESC 또는 화면 터치로 처음 화면으로 돌아갑니다."},
    {"records_waiting", "저장을 기다리는 기록이 있습니다. 기록 파일: {path}"},
    {"records_elsewhere", "게임 폴더에 기록을 쓸 수 없어 이곳에 저장합니다: {path}"},
};

LanguageManager::LanguageManager(std::map<std::string, std::string> translations,
                                 std::string license_text)
    : translations_(std::move(translations)), license_text_(std::move(license_text)) {}

// Given texts replace the shared table whole, with no falling back to it: with an empty map,
// get_text("score") returns "score", not "점수".
std::string LanguageManager::get_text(const std::string& key) const {
    const auto& table = translations_ ? *translations_ : TRANSLATIONS;
    auto found = table.find(key);
    return found != table.end() ? found->second : key;
}

const std::string& LanguageManager::get_title() const { return GAME_TITLE; }

const std::string& LanguageManager::get_subtitle() const { return GAME_SUBTITLE; }

// An empty guide passed to the constructor still counts as given and is returned empty.
const std::string& LanguageManager::get_license_text() const {
    return license_text_ ? *license_text_ : LICENSE_TEXT;
}

const std::string& LanguageManager::get_current_language() const { return current_language; }

}  // namespace hwirodam
