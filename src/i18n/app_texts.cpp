// app_texts.cpp: the application texts (tray, dialogs, hotkeys, start-up and output errors) in English,
// Simplified Chinese, Traditional Chinese and Japanese, each keeping the placeholders of its English text.
#include "i18n/text_rows.h"

namespace velmora {
namespace {

using text_rows::TextRow;
using A = AppText;

// In the two Chinese languages the tray tooltip carries the product's Chinese name.
constexpr TextRow<AppText> rows[] = {
    {A::TrayTooltip, "Velmora", "Velmora 雁拓", "Velmora 鴈拓", "Velmora"},
    {A::TrayScreenshot, "Screenshot", "截图", "截圖", "スクリーンショット"},
    {A::TrayPinFromClipboard, "Pin from clipboard", "从剪贴板贴图", "從剪貼簿貼圖",
     "クリップボードからピン留め"},
    {A::TraySettings, "Settings...", "设置...", "設定...", "設定..."},
    {A::TrayExit, "Exit", "退出", "結束", "終了"},
    {A::StandardPermissionsTitle, "Running with standard permissions", "当前以普通权限运行",
     "目前以標準權限執行", "標準の権限で実行中"},
    {A::StandardPermissionsNotice,
     "Windows run as administrator may not be captured. Restart as administrator if you need them.",
     "以管理员身份运行的窗口可能无法截取。如有需要，请以管理员身份重新启动。",
     "以系統管理員身分執行的視窗可能無法擷取。如有需要，請以系統管理員身分重新啟動。",
     "管理者として実行中のウィンドウはキャプチャできない場合があります。必要なら管理者として再起動してくださ"
     "い。"},
    {A::SaveScreenshotDialogTitle, "Save screenshot", "保存截图", "儲存截圖", "スクリーンショットを保存"},
    {A::PngFileType, "PNG image", "PNG 图片", "PNG 圖片", "PNG 画像"},
    {A::JpegFileType, "JPEG image", "JPEG 图片", "JPEG 圖片", "JPEG 画像"},
    {A::WebpFileType, "WebP image (lossless)", "WebP 图片（无损）", "WebP 圖片（無損）",
     "WebP 画像（ロスレス）"},
    {A::ChooseSaveFolder, "Choose save folder", "选择保存文件夹", "選擇儲存資料夾",
     "保存先のフォルダーを選択"},
    {A::PickWatermarkImage, "Pick a watermark image", "选择水印图片", "選擇浮水印圖片", "透かし画像を選択"},
    {A::HotkeyScreenshot, "Screenshot", "截图", "截圖", "スクリーンショット"},
    {A::HotkeyPin, "Pin", "贴图", "貼圖", "ピン留め"},
    {A::HotkeyTaken,
     "Could not register {name}: the key is already taken by another app.\nPick a different shortcut in "
     "Settings.",
     "无法注册「{name}」快捷键：该按键已被其他应用占用。\n请在设置中换一个快捷键。",
     "無法註冊「{name}」快速鍵：該按鍵已被其他應用程式佔用。\n請在設定中改用其他快速鍵。",
     "「{name}」のショートカットを登録できません：このキーは他のアプリで使われています。\n"
     "設定で別のショートカットを選んでください。"},
    {A::HotkeyRegisterFailed, "Could not register {name} (error {code}).",
     "无法注册「{name}」快捷键（错误 {code}）。", "無法註冊「{name}」快速鍵（錯誤 {code}）。",
     "「{name}」のショートカットを登録できません（エラー {code}）。"},
    {A::UnmodifiedHotkeysWarning,
     "The screenshot ({shot}) and pin ({pin}) hotkeys have no modifier and will override other apps.\nIf "
     "that gets in the way, change them in Settings.",
     "截图（{shot}）和贴图（{pin}）快捷键没有修饰键，会抢占其他应用的按键。\n如有影响，请在设置中修改。",
     "截圖（{shot}）與貼圖（{pin}"
     "）快速鍵沒有輔助鍵，會搶走其他應用程式的按鍵。\n若造成困擾，請在設定中變更。",
     "スクリーンショット（{shot}）とピン留め（{pin}）のショートカットには修飾キーがないため、"
     "他のアプリより優先されます。\n支障がある場合は設定で変更してください。"},
    {A::RawMouseInputFailed,
     "Could not register raw mouse input, so mouse hotkeys will not work.\nUse keyboard shortcuts instead.",
     "无法注册原始鼠标输入，鼠标快捷键将无法使用。\n请改用键盘快捷键。",
     "無法註冊原始滑鼠輸入，滑鼠快速鍵將無法使用。\n請改用鍵盤快速鍵。",
     "マウスの直接入力を登録できないため、マウスのショートカットは使えません。\n"
     "代わりにキーボードのショートカットを使ってください。"},
    {A::ScreenCaptureFailed, "Screen capture failed: {e}", "抓屏失败：{e}", "抓取畫面失敗：{e}",
     "画面の取り込みに失敗しました：{e}"},
    {A::FeatureNotImplemented, "“{feature}” is not implemented yet ({milestone}).",
     "「{feature}」尚未实现（{milestone}）。", "「{feature}」尚未實作（{milestone}）。",
     "「{feature}」はまだ実装されていません（{milestone}）。"},
    {A::PinTooLargeToEdit,
     "This pin is too large for an edit window on the current screen.\nShrink the pin first.",
     "此贴图过大，当前屏幕放不下编辑窗口。\n请先缩小贴图。",
     "此貼圖過大，目前螢幕放不下編輯視窗。\n請先縮小貼圖。",
     "このピンは大きすぎて、現在の画面では編集ウィンドウに収まりません。\n先にピンを縮小してください。"},
    {A::WindowClassRegisterFailed, "Failed to register the window class (error {code})",
     "注册窗口类失败（错误 {code}）", "註冊視窗類別失敗（錯誤 {code}）",
     "ウィンドウクラスを登録できませんでした（エラー {code}）"},
    {A::WindowCreateFailed, "Failed to create the window: {e}", "创建窗口失败：{e}", "建立視窗失敗：{e}",
     "ウィンドウを作成できませんでした：{e}"},
    {A::MenuClassRegisterFailed, "Failed to register the menu window class", "注册菜单窗口类失败",
     "註冊選單視窗類別失敗", "メニューウィンドウのクラスを登録できませんでした"},
    {A::MenuWindowCreateFailed, "Failed to create the menu window: {e}", "创建菜单窗口失败：{e}",
     "建立選單視窗失敗：{e}", "メニューウィンドウを作成できませんでした：{e}"},
    {A::UpdateAvailableTitle, "Velmora update available", "Velmora 有新版本可用", "Velmora 有可用的更新",
     "Velmora の更新があります"},
    {A::UpdateAvailableBody, "v{version} is out. Click the tray icon to open Settings and update.",
     "v{version} 已发布。点击托盘图标打开设置即可更新。",
     "v{version} 已推出。點擊系統匣圖示開啟設定即可更新。",
     "v{version} が公開されました。トレイアイコンをクリックして設定を開き、更新してください。"},
    {A::FileWriteFailed, "Failed to write {path}: {e}", "写入 {path} 失败：{e}", "寫入 {path} 失敗：{e}",
     "{path} に書き込めませんでした：{e}"},
    {A::FileCreateFailed, "Failed to create {path}: {e}", "创建 {path} 失败：{e}", "建立 {path} 失敗：{e}",
     "{path} を作成できませんでした：{e}"},
    {A::JpegEncodeFailed, "JPEG encoding failed: {e}", "JPEG 编码失败：{e}", "JPEG 編碼失敗：{e}",
     "JPEG のエンコードに失敗しました：{e}"},
    {A::WebpEncodeFailed, "WebP encoding failed: {e}", "WebP 编码失败：{e}", "WebP 編碼失敗：{e}",
     "WebP のエンコードに失敗しました：{e}"},
    {A::UnsupportedImageFormat, "Unsupported image format: {ext} (use .png / .jpg / .webp)",
     "不支持的图片格式：{ext}（请使用 .png / .jpg / .webp）",
     "不支援的圖片格式：{ext}（請使用 .png / .jpg / .webp）",
     "対応していない画像形式です：{ext}（.png / .jpg / .webp を使ってください）"},
    {A::NoExtension, "(no extension)", "（无扩展名）", "（無副檔名）", "（拡張子なし）"},
};
// build_columns checks that row i holds id i, but it takes the row count from the array itself, so
// rows missing at the end would pass it. This check closes that gap: without the NoExtension row,
// ids 0 to 32 are still in order, yet 33 rows do not equal 34 and the build stops. When adding a
// text, append the enum value, raise app_text_count and add the row together. An id added without
// the other two still compiles, and its lookup gives an empty text.
static_assert(std::size(rows) == app_text_count);

// Turns the rows around so that a lookup indexes by language first and id second: the Japanese
// text of JpegFileType, id 9, lands in columns[Ja][9]. The build checks only id order and
// non-empty texts. Two translations swapped within a row, or a placeholder such as {code} spelled
// differently in one language, still compile, so both need care when a row is edited. The stored
// views point at string literals, which live as long as the program, so no text is copied or
// freed.
constexpr auto columns = text_rows::build_columns(rows);

}  // namespace

// The type of the id picks this overload and with it the table, so equal numbers in different
// tables cannot be confused. A language value out of range falls back to English, and an id of 34
// or more gives an empty view. For example, text_id_offset(NoExtension, 5) computes 38, clamps it
// to 34, and the lookup then returns the empty text. Placeholders such as {name} come back
// unreplaced, so filling them in is left to the caller.
std::string_view ui_text_lang(UiLanguage lang, AppText id) { return text_rows::lookup(columns, lang, id); }

}  // namespace velmora
