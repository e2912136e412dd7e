#include "answer_log.h"

#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;

const std::vector<std::string> ANSWER_COLUMNS = {
    "started_at", "answered_at", "level",   "trial", "kind",       "facts",
    "question",   "chosen",      "correct", "gap",   "response_ms"};

std::string fact_set_name(FactSet set) { return set == FactSet::Family ? "family" : "built_in"; }

long long frames_to_ms(long long frames, int fps) {
    if (fps <= 0) {
        return 0;
    }
    const long long scaled = frames * 1000;
    return (scaled + (scaled >= 0 ? fps / 2 : -(fps / 2))) / fps;
}

std::string answer_row(const AnswerRecord& a) {
    return csv_row({
        format_timestamp(a.started_at),
        format_timestamp(a.answered_at),
        std::to_string(a.level),
        std::to_string(a.trial),
        a.is_target ? "target" : "filler",
        fact_set_name(a.facts),
        a.question,
        a.chosen,
        a.correct ? "1" : "0",
        a.gap ? std::to_string(*a.gap) : std::string(),
        std::to_string(a.response_ms),
    });
}

std::string answers_file_name(const std::string& game_key) { return game_key + "_answers.csv"; }

AnswerLog::AnswerLog(std::string game_key, fs::path log_dir, std::optional<fs::path> fallback_dir,
                     std::string program)
    : game_key_(std::move(game_key)),
      log_dir_(std::move(log_dir)),
      fallback_dir_(std::move(fallback_dir)),
      program_(std::move(program)) {}

fs::path AnswerLog::log_path() const { return log_dir_ / answers_file_name(game_key_); }

void AnswerLog::record(const std::string& session_id, const AnswerRecord& answer) {
    if (session_id != session_id_) {
        session_id_ = session_id;
        number_ = 0;
    }
    ++number_;
    const std::string row = answer_row(answer);
    const std::optional<fs::path> written = store_log_row(
        log_dir_, fallback_dir_, program_, answers_file_name(game_key_), csv_row(ANSWER_COLUMNS),
        row, (program_.empty() ? game_key_ : program_) + ": answer row");
    if (written && on_row_written) {
        on_row_written(WrittenAnswer{session_id, number_, row, *written});
    }
}

}  // namespace hwirodam
