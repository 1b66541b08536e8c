// longshot_texts.cpp: the long-screenshot bar's texts in English, Simplified Chinese, Traditional Chinese
// and Japanese, each keeping the placeholders of its English text; key names stay untranslated.
#include "i18n/text_rows.h"

namespace velmora {
namespace {

using text_rows::TextRow;
using L = LongshotText;

// Rows follow the numeric order of LongshotText. The four buttons hold ids 1 to 4 in a row, so
// text_id_offset(Undo, 2) reaches id 3, Done; reordering them changes which label a step gives.
constexpr TextRow<LongshotText> rows[] = {
    {L::ScrollHint, "Scroll · Enter to finish · Ctrl+S to save", "滚轮滚动 · Enter 完成 · Ctrl+S 另存为",
     "滾輪捲動 · Enter 完成 · Ctrl+S 另存為", "スクロール · Enter で完了 · Ctrl+S で保存"},
    {L::Undo, "Undo", "撤销", "復原", "元に戻す"},
    {L::SaveAs, "Save as", "另存为", "另存新檔", "名前を付けて保存"},
    {L::Done, "Done (copy & save)", "完成（复制并保存）", "完成（複製並儲存）", "完了（コピーして保存）"},
    {L::Cancel, "Cancel", "取消", "取消", "キャンセル"},
    {L::Cancelled, "Cancelled", "已取消", "已取消", "キャンセルしました"},
    {L::Finished, "Finished", "已完成", "已完成", "完了しました"},
    {L::StitchFailed, "Stitching failed: scroll back a little", "拼接失败：请往回滚动一点",
     "拼接失敗：請往回捲動一點", "つなぎ合わせに失敗しました：少しスクロールを戻してください"},
    {L::NoFramesCaptured, "No frames captured · set window opacity to 100%",
     "未捕获到画面 · 请将窗口不透明度设为 100%", "未擷取到畫面 · 請將視窗不透明度設為 100%",
     "画面を取得できません · ウィンドウの不透明度を 100% にしてください"},
    {L::StartFailed, "Failed to start the long screenshot: {e}", "启动长截图失败：{e}", "啟動長截圖失敗：{e}",
     "スクロールキャプチャを開始できませんでした：{e}"},
    {L::WindowCreateFailed, "Failed to create the long screenshot window: {e}", "创建长截图窗口失败：{e}",
     "建立長截圖視窗失敗：{e}", "スクロールキャプチャのウィンドウを作成できませんでした：{e}"},
    {L::ViewportSizeInvalid, "Invalid viewport size", "可视区域尺寸无效", "可視區域尺寸無效",
     "表示範囲のサイズが無効です"},
};
// Catches rows missing from the end, which the order check in build_columns cannot see: 11 rows
// with ids 0 to 10 would pass there but fail against 12.
static_assert(std::size(rows) == longshot_text_count);

// Evaluated while compiling, so a misplaced row or empty translation stops the build.
constexpr auto columns = text_rows::build_columns(rows);

}  // namespace

std::string_view ui_text_lang(UiLanguage lang, LongshotText id) {
    // An unknown language reads the English column; an id of 12 or more gives an empty view.
    return text_rows::lookup(columns, lang, id);
}

}  // namespace velmora
