/*
 * Holds the game's Korean wording and hands it out by key. The texts sit in a constant table that
 * is copied once, at program start, into a sorted map, and lookups read that map unless the
 * manager object was built with a table of its own. The title, the subtitle and the guide text are
 * separate strings with their own getters, so a replacement table does not change them. Lookups
 * give back text with its {placeholders} still in it, and filling them is left to the caller. A
 * key without a text comes back as itself.
 */
#include "language.h"

#include "constants.h"

#include <string_view>
#include <utility>

namespace hwirodam {

// The font code depends on these exact letters. draws_korean asks a font for a glyph for each code
// point here, and the Windows font search lists the same three syllables by number: 0xD718, 0xB85C
// and 0xB2F4. A new title needs that list changed too, and also Game::CAPTION, which spells the
// name out in a literal of its own.
const std::string GAME_TITLE = "휘로담";
namespace {
// Kept as a view of a literal because CATALOGUE is constexpr and cannot take its text from a
// std::string built at start-up. The one constant feeds both GAME_SUBTITLE and the "controls"
// entry, so the two cannot drift apart when the wording changes.
constexpr std::string_view SUBTITLE_TEXT = "한 가지를 외워 두고 사이사이 다시 떠올려 보세요.";
// Shared in the same way by PAPER_BASIS and the "paper_basis" entry. Writing the sentence out
// again in either place would let the two differ.
constexpr std::string_view PAPER_BASIS_TEXT = "간격을 둔 반복 회상 훈련 · 관련 연구를 참고했습니다";
}  // namespace

// Braces are needed here: the std::string constructor that takes a view is explicit, so "=
// SUBTITLE_TEXT" would not compile. This string is also one of the probe texts a font has to draw
// with visible ink before load_ui_font accepts it from a file or from the system.
const std::string GAME_SUBTITLE{SUBTITLE_TEXT};
// The view it copies is a compile-time constant, so this line does not depend on where it stands
// among the other strings built at start-up.
const std::string PAPER_BASIS{PAPER_BASIS_TEXT};

// Keep this in plain ASCII. It is meant for the case where the built-in font is all there is, and
// that font has no Hangul, so a Korean sentence would come out as boxes. load_ui_font also prints
// it to stderr, inside a Korean message, the first time it falls back that far.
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

// Where the family's facts are kept, after the guide's own lines natively;
// the page keeps them in the browser and says so itself.
const std::string FAMILY_GUIDE_TEXT =
    "\n"
    "우리 가족 이야기\n"
    "- 보호자는 처음 화면의 \"보호자 설정\"(G)에서 그분의 일(약 먹는 시간 등)을 넣습니다.\n"
    "- 넣은 이야기는 이 기기의 사용자 폴더에 있는 파일 하나에만 저장됩니다.\n"
    "  리눅스: ~/.local/share/hwirodam/family/family_facts.json\n"
    "  윈도우: %APPDATA%\\hwirodam\\family\\family_facts.json\n"
    "- 사진과 보호자의 목소리 녹음은 같은 폴더에 본인만 읽는 파일로 둡니다.\n"
    "  게임 기록, 답 파일, 보고서에는 들어가지 않습니다.\n"
    "- 보호자가 \"다른 기기로 옮기기\"로 직접 내보낼 때 말고는 이 기기 밖으로 나가지 않습니다.\n";

namespace {

// The catalogue as written, read into TRANSLATIONS in one loop: a map made
// from a list of strings would construct each of them in code of its own,
// which the browser build downloads.
constexpr std::pair<std::string_view, std::string_view> CATALOGUE[] = {
    {"press_space", "화면을 눌러 시작하세요"},
    {"controls", SUBTITLE_TEXT},
    {"level", "단계"},
    {"question", "문항"},
    {"score", "점수"},
    {"study_hint", "연구 힌트"},
    {"paper_basis", PAPER_BASIS_TEXT},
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
    {"next", "다음"},
    {"answer_was", "정답은 ‘{answer}’입니다."},
    {"settings", "설정"},
    {"settings_feedback", "알림을 보여 주는 시간"},
    {"pace_brief", "잠깐"},
    {"pace_slow", "천천히"},
    {"pace_until_pressed", "누를 때까지"},
    {"show_answer", "틀리면 정답 보여 주기"},
    {"ask_again", "틀리면 다시 묻기"},
    {"settings_after_miss", "틀렸을 때"},
    {"read_aloud", "소리 내어 읽기"},
    {"read_aloud_no_voice", "한국어 음성이 없습니다"},
    {"photo_missing", "사진 파일을 찾을 수 없습니다."},
    {"photo_not_a_file", "사진 파일이 아닙니다. 폴더가 아닌 사진 파일을 골라 주세요."},
    {"photo_empty", "사진 파일이 비어 있습니다."},
    {"photo_too_big", "사진 파일이 20MB보다 큽니다. 더 작은 사진을 골라 주세요."},
    {"photo_not_an_image", "JPEG, PNG, WebP 사진만 넣을 수 있습니다."},
    {"photo_too_many_pixels", "사진이 너무 큽니다. 더 작은 사진을 골라 주세요."},
    {"photo_broken", "사진 파일이 손상되어 열 수 없습니다."},
    {"setting_on", "켜짐"},
    {"setting_off", "꺼짐"},
    {"settings_save", "저장하고 돌아가기"},
    {"settings_hint", "위아래 화살표로 고르고 스페이스로 바꿉니다. ESC: 저장하지 않고 돌아가기"},
    {"continue_from", "{level}단계부터 이어서 하기 (C)"},
    {"settings_button", "설정 (S)"},
    {"menu_keys", "스페이스: 처음부터 · C: 이어서 하기"},
    {"records_waiting", "저장을 기다리는 기록이 있습니다. 기록 파일: {path}"},
    {"records_elsewhere", "게임 폴더에 기록을 쓸 수 없어 이곳에 저장합니다: {path}"},
    {"records_lost",
     "기록을 저장할 곳이 없어 저장하지 못했습니다. 저장 공간이 가득 찼는지 확인해 주세요."},
    {"answers_waiting", "저장을 기다리는 답 기록이 있습니다. 기록 파일: {path}"},
    {"records_set_aside", "기록 파일에서 알아볼 수 없는 내용을 따로 옮겨 두었습니다: {path}"},
    {"settings_damaged", "설정 파일이 손상되어 따로 옮겨 두고 기본 설정으로 합니다: {path}"},
    {"resume_damaged", "이어서 할 단계를 적은 파일이 손상되어 따로 옮겨 두었습니다: {path}"},
    {"family_file_damaged_menu", "가족 이야기 파일이 손상되어 따로 옮겨 두었습니다: {path}"},
    // The caregiver's messages about the family's facts and their file.
    {"family_empty_fact", "외워 둘 문장을 적어 주세요."},
    {"family_empty_question", "물어볼 질문을 적어 주세요."},
    {"family_empty_answer", "정답을 적어 주세요."},
    {"family_empty_wrong", "틀린 답 세 개를 모두 적어 주세요."},
    {"family_three_wrong", "틀린 답은 꼭 세 개여야 합니다."},
    {"family_broken_text", "글자가 깨져 있습니다. 다시 적어 주세요."},
    {"family_control_characters", "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다."},
    {"family_same_answers", "정답과 틀린 답 세 개는 모두 서로 달라야 합니다."},
    {"family_too_many", "가족 이야기는 여덟 개까지 넣을 수 있습니다."},
    {"family_same_question",
     "같은 질문으로 묻는 이야기가 이미 있습니다. 질문을 다르게 적어 주세요."},
    {"family_sentence_too_long", "문장이 외우기 화면에 다 들어가지 않습니다. 더 짧게 적어 주세요."},
    {"family_question_too_long", "질문이 두 줄을 넘습니다. 더 짧게 적어 주세요."},
    {"family_option_too_long", "답이 단추에 다 들어가지 않습니다. 더 짧게 적어 주세요."},
    {"family_missing_glyph", "화면에 나타낼 수 없는 글자가 있습니다. 다른 글자로 적어 주세요."},
    {"family_file_damaged",
     "가족 이야기 파일이 손상되어 따로 옮겨 두었습니다. 이야기를 다시 넣어 주세요."},
    {"family_fact_set_aside", "가족 이야기 {count}개에 고칠 것이 있어 따로 두었습니다: {problem}"},
    {"family_file_kept_at", "같은 폴더에 옮겨 둔 파일: {name}"},
    {"family_photo_missing",
     "사진 파일을 찾을 수 없어 그 이야기는 사진 없이 나옵니다. 사진을 다시 넣어 주세요."},
    {"family_photo_damaged_kept",
     "사진 파일이 손상되어 따로 옮겨 두었습니다. 그 이야기는 사진 없이 나옵니다. 사진을 다시 "
     "넣어 주세요."},
    {"family_photo_damaged", "이야기의 사진이 손상되었습니다."},
    {"family_photo_damaged_menu",
     "가족 이야기의 사진 파일이 손상되어 따로 옮겨 두었습니다: {path}"},
    {"family_photo_missing_menu",
     "가족 이야기의 사진 파일을 찾을 수 없습니다. 보호자 설정에서 사진을 다시 넣어 주세요."},
    {"family_voice_missing",
     "녹음 파일을 찾을 수 없어 그 이야기는 녹음 없이 나옵니다. 다시 녹음해 주세요."},
    {"family_voice_damaged_kept",
     "녹음 파일이 손상되어 따로 옮겨 두었습니다. 그 이야기는 녹음 없이 나옵니다. 다시 녹음해 "
     "주세요."},
    {"family_voice_left_out",
     "{count}번째 이야기의 녹음은 너무 길거나 손상되어 가져오지 않았습니다. 이야기는 녹음 없이 "
     "가져왔습니다."},
    {"family_file_newer",
     "새 판 휘로담이 만든 가족 이야기 파일이라 열 수 없습니다. 휘로담을 새 판으로 바꿔 주세요."},
    {"family_import_not_family", "휘로담 가족 이야기 파일이 아니거나 손상된 파일입니다."},
    {"family_import_newer",
     "새 판 휘로담이 만든 파일이라 가져올 수 없습니다. 휘로담을 새 판으로 바꿔 주세요."},
    {"family_import_invalid", "파일 속 이야기에 고칠 것이 있어 가져오지 않았습니다."},
    {"family_save_failed", "저장하지 못했습니다. 다시 해 보세요."},
    {"training_file_damaged",
     "익힌 기록 파일이 손상되어 따로 옮겨 두었습니다. 이야기는 처음부터 다시 익힙니다."},
    {"training_file_newer",
     "새 판 휘로담이 만든 익힌 기록 파일이라 열 수 없습니다. 휘로담을 새 판으로 바꿔 주세요."},
    {"training_save_failed",
     "익힌 기록을 저장하지 못했습니다. 저장할 곳의 남은 공간을 살펴 주세요."},
    {"caregiver_settings", "보호자 설정"},
    {"caregiver_choose_pin",
     "보호자 번호로 쓸 숫자 네 자리를 정해 주세요. 정한 번호는 종이에 적어 잘 두세요."},
    {"caregiver_confirm_pin", "같은 번호를 한 번 더 눌러 주세요."},
    {"caregiver_ask_pin", "보호자 번호 네 자리를 눌러 주세요."},
    {"caregiver_forgot_pin",
     "새 번호를 정할 수 있습니다. 넣어 둔 가족 이야기는 그대로 남습니다. 이 번호는 어르신이 "
     "잘못 눌러 설정이 바뀌는 것을 막을 뿐, 가족을 막는 자물쇠가 아닙니다. 새 번호를 "
     "정할까요?"},
    {"caregiver_pin_four_digits", "숫자 네 자리를 눌러 주세요."},
    {"caregiver_pin_mismatch", "처음 정한 번호와 다릅니다. 다시 정해 주세요."},
    {"caregiver_pin_wrong", "번호가 맞지 않습니다. 다시 눌러 주세요."},
    {"caregiver_pin_wait", "번호가 여러 번 맞지 않았습니다. {seconds}초 뒤에 다시 눌러 주세요."},
    // The menu's ways into the family's own game and the caregiver's area.
    {"caregiver_button", "보호자 설정 (G)"},
    {"family_game_button", "우리 가족 이야기로 하기 (F)"},
    {"family_closing", "오늘은 여기까지 하겠습니다. 함께해 주셔서 고맙습니다."},
    {"family_session", "우리 가족 이야기"},
    {"sheet_at_once", "곧바로"},
    {"sheet_seconds", "{n}초"},
    {"sheet_minutes", "{n}분"},
    {"sheet_after", "{interval} 뒤"},
    {"sheet_waiting", "차례를 기다리는 중"},
    {"sheet_starting", "다음에 익히기 시작합니다"},
    {"sheet_training", "익히는 중 · 처음 질문을 맞히신 날 {days}일 / {of}일"},
    {"sheet_learned", "익혔습니다 ({date})"},
    {"sheet_next_check", "다음 확인 {date}"},
    {"sheet_checks_done", "확인을 모두 마쳤습니다"},
    {"sheet_retraining", "다시 익히는 중"},
    {"sheet_first_time", "처음 보신 날"},
    {"sheet_opening_right", "처음 질문을 맞히셨어요"},
    {"sheet_opening_missed", "처음 질문은 놓치셨어요"},
    {"sheet_longest", "{interval} 뒤에도 기억하셨어요"},
    {"sheet_longest_at_once", "곧바로는 기억하셨어요"},
    {"sheet_none_right", "맞히신 질문이 없었습니다"},
    {"sheet_right_of_asked", "{asked}번 중 {right}번 맞히셨어요"},
    {"sheet_missed", "틀리신 때: {when}"},
    {"sheet_learned_offer", "익히셨습니다. 새 이야기를 넣으셔도 됩니다."},
    {"menu_keys_family", "F: 우리 가족 이야기로 하기 · 화면을 누르면 처음부터"},
    {"menu_keys_both", "C: 이어서 하기 · F: 우리 가족 이야기 · 화면을 누르면 처음부터"},
    {"menu_keys_family_first", "화면을 누르면 우리 가족 이야기로 합니다"},
    {"menu_keys_family_first_resume", "화면을 누르면 우리 가족 이야기 · C: 기본 게임 이어서 하기"},
    // The caregiver's area.
    {"caregiver_back", "돌아가기"},
    {"caregiver_no", "아니요, 돌아가기"},
    {"caregiver_pin_delete", "지우기"},
    {"caregiver_pin_ok", "확인"},
    {"caregiver_forgot_button", "번호를 잊었어요"},
    {"caregiver_choose_again", "새 번호 정하기"},
    {"caregiver_add_fact", "새 이야기 넣기"},
    {"caregiver_show_facts", "넣어 둔 이야기 보기 · 고치기 ({count}개)"},
    {"caregiver_transfer", "다른 기기로 옮기기"},
    {"caregiver_erase_all", "모두 지우기"},
    {"caregiver_start_game", "처음 화면에서 시작할 게임: {game}"},
    {"caregiver_game_family", "우리 가족 이야기"},
    {"caregiver_game_built_in", "기본 게임"},
    {"caregiver_chosen", "(지금)"},
    {"caregiver_start_game_ask", "처음 화면에서 누르면 시작할 게임을 골라 주세요."},
    {"caregiver_start_game_none",
     "처음 화면에서 누르면 시작할 게임을 골라 주세요. 가족 이야기를 넣기 전에는 기본 게임이 "
     "시작됩니다."},
    {"caregiver_records", "기록 보기"},
    {"caregiver_training", "익히기 설정 (한 번에 두 가지까지)"},
    {"caregiver_method", "게임 진행 방식 (알림 시간 · 틀렸을 때)"},
    {"caregiver_method_title", "게임 진행 방식"},
    {"settings_save_failed",
     "설정을 파일에 저장하지 못해 이번에만 이대로 합니다. 저장 공간이 가득 찼는지 확인해 주세요."},
    {"caregiver_training_title", "익힐 이야기와 한 번의 시간"},
    {"caregiver_in_training", "익히는 중"},
    {"caregiver_learned", "익혔습니다"},
    {"caregiver_waiting", "기다리는 중"},
    {"caregiver_session_length", "한 번에 {minutes}분"},
    {"caregiver_training_full", "한 번에 두 가지까지 익힙니다. 하나를 먼저 빼 주세요."},
    {"caregiver_already_learned", "이미 익히신 이야기입니다. 정해진 날에 다시 여쭤 봅니다."},
    {"caregiver_close", "게임 처음 화면으로"},
    {"caregiver_facts_title", "넣어 둔 이야기"},
    {"caregiver_no_facts", "아직 넣어 둔 이야기가 없습니다."},
    {"caregiver_edit", "고치기"},
    {"caregiver_delete", "지우기"},
    {"caregiver_templates_title", "어떤 이야기를 넣을까요?"},
    {"caregiver_note",
     "한 번에 한두 가지만 넣어 주세요. 그분 자신의 일로, 생활에 쓸모 있고 바뀌지 않는 것이 "
     "좋습니다. "
     "물어볼 때는 늘 같은 질문으로 물어 주세요."},
    {"caregiver_free_entry", "직접 적기"},
    {"caregiver_edit_title", "이야기 고치기"},
    {"caregiver_field_subject", "누구·무엇"},
    {"caregiver_field_answer", "정답"},
    {"caregiver_field_wrong", "틀린 답"},
    {"caregiver_field_fact", "문장"},
    {"caregiver_field_question", "질문"},
    {"caregiver_form_hint",
     "미리 보기를 누르면 외우기 화면과 질문을 그분이 보실 모습 그대로 보여 드립니다. 화면을 "
     "누르면 다음으로 넘어갑니다."},
    {"caregiver_preview", "미리 보기"},
    {"repeat_voice", "다시 듣기 (R)"},
    {"caregiver_voices", "내 목소리 녹음"},
    {"caregiver_voices_kept", "내 목소리 녹음 (녹음 있음)"},
    {"voice_note", "하지 않으셔도 됩니다. 한 번에 15초까지."},
    {"voice_none", "녹음이 없습니다."},
    {"voice_recording", "녹음하는 중입니다. 15초에 멈춥니다."},
    {"voice_kept", "녹음이 있습니다."},
    {"voice_record", "녹음하기"},
    {"voice_again", "다시 녹음하기"},
    {"voice_stop", "멈추기"},
    {"voice_listen", "들어 보기"},
    {"voice_remove", "녹음 지우기"},
    {"voice_no_microphone",
     "이 컴퓨터에서 마이크를 찾지 못했습니다. 녹음 없이도 이야기는 저장됩니다."},
    {"voice_failed", "녹음하지 못했습니다. 다시 해 보세요. 녹음 없이도 이야기는 저장됩니다."},
    {"voice_cannot_play", "이 녹음을 이 컴퓨터에서 들을 수 없습니다."},
    {"caregiver_save", "저장하기"},
    {"caregiver_saved", "저장했습니다."},
    {"caregiver_leave_form", "적은 내용을 저장하지 않고 나갈까요?"},
    {"caregiver_discard", "저장하지 않고 나가기"},
    {"caregiver_keep_writing", "계속 적기"},
    {"caregiver_delete_ask", "이 이야기를 지울까요?"},
    {"caregiver_deleted", "지웠습니다."},
    {"caregiver_erase_ask", "넣어 둔 이야기 {count}개를 모두 지울까요? 되돌릴 수 없습니다."},
    {"caregiver_erased", "모두 지웠습니다."},
    {"caregiver_transfer_note",
     "가족 이야기는 이 기기에만 있습니다. 다른 기기로 옮길 때만 아래 파일로 내보내고, 그 "
     "파일을 다른 기기에서 가져옵니다. 보호자 번호는 파일에 넣지 않습니다."},
    {"caregiver_file_label", "파일"},
    {"caregiver_export", "이 파일로 내보내기"},
    {"caregiver_import", "이 파일에서 가져오기"},
    {"caregiver_import_yes", "가져오기"},
    {"caregiver_choose_export", "내보낼 곳 고르기"},
    {"caregiver_choose_import", "가져올 파일 고르기"},
    {"caregiver_field_photo", "사진"},
    {"caregiver_no_photo", "사진 없음"},
    {"caregiver_choose_photo", "사진 고르기"},
    {"caregiver_change_photo", "사진 바꾸기"},
    {"caregiver_remove_photo", "사진 빼기"},
    {"caregiver_choose_photo_title", "이야기에 넣을 사진 고르기"},
    {"caregiver_photo_taken", "사진을 넣었습니다. 저장하면 이야기와 함께 남습니다."},
    {"caregiver_files_title", "가져올 파일을 골라 주세요"},
    {"caregiver_no_files",
     "내려받기, 바탕화면, 홈 폴더와 꽂힌 USB에 휘로담 파일(.json)이 없습니다. 파일 칸에 위치를 "
     "적어 주세요."},
    {"caregiver_type_export",
     "이 컴퓨터에는 고르는 창이 없습니다. 파일 칸에 내보낼 곳을 적어 주세요."},
    {"caregiver_exported", "내보냈습니다: {path}"},
    {"caregiver_export_failed", "파일을 쓰지 못했습니다. 다른 곳을 적어 주세요."},
    {"caregiver_export_ask", "‘{name}’ 파일이 이미 있습니다. 새 내용으로 바꿀까요?"},
    {"caregiver_export_yes", "바꾸기"},
    {"caregiver_export_own_file",
     "휘로담이 쓰는 파일이라 바꿀 수 없습니다. 다른 이름을 적어 주세요."},
    {"caregiver_import_missing", "파일을 찾을 수 없습니다. 파일 위치를 확인해 주세요."},
    {"caregiver_import_ask",
     "지금 넣어 둔 이야기 {count}개 대신 파일의 이야기를 넣습니다. 가져올까요?"},
    {"caregiver_imported", "가져왔습니다. 이야기 {count}개"},
    // The caregiver's records: the view, its figures as the page words them, the report.
    {"records_title", "보호자용 요약"},
    {"records_weeks_title", "최근 12주 동안 주마다 하신 횟수"},
    {"records_weeks_total", "{weeks}주 동안 모두 {total}번, 가장 많이 하신 주는 {most}번입니다."},
    {"records_facts_title", "내용별 기억"},
    {"records_none", "아직 답 기록이 없습니다."},
    {"records_change",
     "최근 세 번 연속 첫 질문을 놓치셨어요. 내용을 함께 다시 익히거나 담당 선생님과 상의해 "
     "보세요."},
    {"records_not_diagnosis", "이 요약은 기억 연습의 기록일 뿐, 어떤 병도 진단하지 않습니다."},
    {"records_date", "{year}년 {month}월 {day}일"},
    {"records_week", "{month}월 {day}일부터"},
    {"records_period", "{from}부터 {to}까지"},
    {"records_count", "{count}번"},
    {"records_firsts", "회차 첫 질문 {sessions}번 중 {right}번 맞힘"},
    {"records_last", "마지막 {date}"},
    {"records_page", "{page} / {pages} 쪽"},
    {"records_prev", "이전 쪽"},
    {"records_next", "다음 쪽"},
    {"records_report", "보고서 만들기 (P)"},
    {"records_back", "돌아가기"},
    {"records_family", "가족 이야기"},
    {"records_report_made", "{date} 만듦"},
    {"records_report_opened", "보고서를 만들어 열었습니다: {path}"},
    {"records_report_not_written",
     "보고서를 저장하지 못했습니다. 이 폴더에 쓸 수 있는지 확인해 주세요: {path}"},
    {"records_report_not_opened",
     "보고서를 만들었지만 열지 못했습니다. 이 파일을 직접 열어 주세요: {path}"},
// The test build's fixture texts join here, as a new text does.
#ifdef HWIRODAM_EXTRA_TRANSLATIONS
#include HWIRODAM_EXTRA_TRANSLATIONS
#endif
};

// Copies the constant table into a map that can be searched by key. A repeated key is dropped
// without any error, so a duplicate added by mistake shows up only as a text that never appears.
// For example, a second "level" entry further down would be ignored and get_text("level") would
// still give "단계". Since the test build's texts are included at the end of the table, they can add
// keys but cannot replace one that is already there.
std::map<std::string, std::string> catalogue() {
    // The map sorts by key, so the order of the entries in CATALOGUE matters only between two
    // entries with the same key. Entries can be grouped by screen as suits the reader.
    std::map<std::string, std::string> out;
    // As a map made from the list: the first of two entries with one key holds.
    for (const auto& [key, text] : CATALOGUE) out.emplace(key, text);
    // By now each key and text has been copied into a std::string, so the result holds no views
    // into the table.
    return out;
}

}  // namespace

// Built once during start-up and constant from then on. The order in which globals of different
// source files are built is not fixed, so a global object elsewhere must not look up texts in its
// constructor: the map might not exist yet. Code that runs after main has begun, or a static
// inside a function first called then, can rely on it.
const std::map<std::string, std::string> TRANSLATIONS = catalogue();

// Both arguments are taken by value and moved into the members, so the manager owns its copies and
// the caller's originals need not outlive it. Giving a table replaces the built-in one as a whole
// and does not add to it. An empty map still counts as given, and then each lookup returns its own
// key; likewise an empty license text is shown as empty and does not bring back the built-in
// guide.
LanguageManager::LanguageManager(std::map<std::string, std::string> translations,
                                 std::string license_text)
    : translations_(std::move(translations)), license_text_(std::move(license_text)) {}

// Returns a copy, so the caller can fill in placeholders without touching the table.
// "continue_from", for instance, comes back as "{level}단계부터 이어서 하기 (C)" with the braces still
// there. There is no second lookup in the built-in table: a manager given a map holding just
// "level" answers "score" for the key "score", not "점수".
std::string LanguageManager::get_text(const std::string& key) const {
    // Both branches name an existing const map, so the reference binds to it directly. If one
    // branch produced a temporary or a different type, the whole table could be copied on each
    // lookup.
    const auto& table = translations_ ? *translations_ : TRANSLATIONS;
    // find leaves the table as it is when the key is absent. The [] operator would have to insert
    // an empty text, which a const map does not allow.
    auto found = table.find(key);
    // Showing the key makes a forgotten or misspelt entry visible on screen, where an empty string
    // would leave a blank button or line.
    return found != table.end() ? found->second : key;
}

// Returns the global itself, so the reference stays good for the whole run, even after this
// manager is gone. The title is the same for each manager, whatever table it was given.
const std::string& LanguageManager::get_title() const { return GAME_TITLE; }

// Does not go through the table. A manager given other wording for "controls" returns that from
// get_text, while this still returns the built-in sentence.
const std::string& LanguageManager::get_subtitle() const { return GAME_SUBTITLE; }

// The text given to the constructor comes first, then the short guide in the browser build, then
// the guide with the family section added. A given text is returned as it stands, without the
// family section.
const std::string& LanguageManager::get_license_text() const {
    // Joined on the first call, when the two globals have long been built, and kept so that a
    // reference to it can be returned. The first part ends with a line feed and the second begins
    // with one, which leaves exactly one blank line before "우리 가족 이야기".
    static const std::string native_guide = LICENSE_TEXT + FAMILY_GUIDE_TEXT;
    // This reference points into the manager, so it is valid only as long as the manager lives,
    // unlike the two below, which last for the whole run.
    if (license_text_) return *license_text_;
    // Both choices are named const strings, so the result refers to one of them. Writing the sum
    // of the two texts here in place of native_guide would return a reference to a temporary that
    // is gone when the function ends.
    return IS_WEB_PLATFORM ? LICENSE_TEXT : native_guide;
}

// get_text does not consult this value when it picks its table, so the language name alone does
// not change which texts are shown.
const std::string& LanguageManager::get_current_language() const { return current_language; }

}  // namespace hwirodam
