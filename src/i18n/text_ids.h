// text_ids.h: the ids of the four UI text tables, one enum class per table, so a caller names a text by
// what it says and a lookup can never leave its table. The numeric values are the stored positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace velmora {

// Which table a text lives in; the number is also the table's index in the text store.
enum class TextTable : uint8_t {
    Settings = 0,
    Overlay = 1,
    App = 2,
    Longshot = 3,
};

// The settings window: pages, options, toolbar item labels, shortcut and key names, save-path texts and
// errors, appearance, About page, update states and auto-start texts.
enum class SettingsText : uint16_t {
    PageGeneral = 0,
    PageToolbar = 1,
    PageShortcuts = 2,
    PageSave = 3,
    PageAppearance = 4,
    PageAbout = 5,
    StartWithWindows = 6,
    PressTwiceToExit = 7,
    Language = 8,
    PinAtOriginalPosition = 9,
    PinAtScreenCenter = 10,
    DoubleClickCopies = 11,
    DoubleClickPins = 12,
    WindowSnap = 13,
    ControlSnap = 14,
    ShortcutHints = 15,
    ColorPickerAndMagnifier = 16,
    LongshotLog = 17,
    OpenLogFolder = 18,
    LanguageFollowSystem = 19,
    // Toolbar groups, in group order (group label = GroupTools + group).
    GroupTools = 20,
    GroupColors = 21,
    GroupEdit = 22,
    GroupOutput = 23,
    GroupFiles = 24,
    // Toolbar item labels; the tools follow annotation-kind order (ItemRect + kind).
    ItemMove = 25,
    ItemRect = 26,
    ItemArrow = 27,
    ItemText = 28,
    ItemMarker = 29,
    ItemBlur = 30,
    ItemSpotlight = 31,
    ItemNumber = 32,
    ItemLine = 33,
    ItemEllipse = 34,
    ItemFreehand = 35,
    ItemWatermark = 36,
    ItemColor1 = 37,
    ItemColor2 = 38,
    ItemGradient = 39,
    ItemColor = 40,
    ItemFill = 41,
    ItemStroke = 42,
    ItemUndo = 43,
    ItemRedo = 44,
    ItemFontRow = 45,
    ItemPin = 46,
    ItemLongshot = 47,
    ItemCopy = 48,
    ItemSave = 49,
    ItemQuickSave = 50,
    CopySaveHiddenNote = 51,
    // Shortcut page sections, in section order (SectionCapture + section).
    SectionCapture = 52,
    SectionOutput = 53,
    SectionTools = 54,
    ShortcutScreenshot = 55,
    ShortcutRecapture = 56,
    ShortcutFullscreen = 57,
    ShortcutLastArea = 58,
    ShortcutSave = 59,
    ShortcutQuickSave = 60,
    ShortcutPinBorder = 61,
    ShortcutLongshot = 62,
    ResetAllShortcuts = 63,
    ShortcutNote = 64,
    PressAKey = 65,
    KeyUnset = 66,
    KeyMiddleClick = 67,
    KeyMouseSide1 = 68,
    KeyMouseSide2 = 69,
    KeyCode = 70,                   // {vk}
    KeyAlreadyUsed = 71,            // {name}
    ConfirmClearTrayShortcut = 72,  // {name}, twice in some languages
    ConfirmResetShortcuts = 73,     // {count}
    UnmodifiedKeysWarning = 74,
    QuickSaveShowToast = 75,
    QuickSaveAlsoCopy = 76,
    SaveLocation = 77,
    FileName = 78,
    FileFormat = 79,
    IfFileExists = 80,
    FileNamePreview = 81,
    OpenSaveFolder = 82,
    TemplateVariables = 83,
    SaveFolderMissing = 84,  // {dir}
    SaveTemplateEmpty = 85,
    SaveTemplateNoFileName = 86,
    FileNameInvalidCharacters = 87,  // {name}
    FileNameControlCharacters = 88,
    TooManySameNamedFiles = 89,  // {stem}
    CreateFolderFailed = 90,     // {dir}, {e}
    OnExistAutoNumber = 91,
    OnExistOverwrite = 92,
    // Descriptions of the file-name template variables.
    VarYear4 = 93,
    VarYear2 = 94,
    VarMonth = 95,
    VarDay = 96,
    VarHour = 97,
    VarMinute = 98,
    VarSecond = 99,
    VarUnixMillis = 100,
    VarEnvironment = 101,
    ThemeFollowSystem = 102,
    ThemeLight = 103,
    ThemeDark = 104,
    // UI scale options, in option order (UiScaleAuto + option).
    UiScaleAuto = 105,
    UiScale100 = 106,
    UiScale125 = 107,
    UiScale150 = 108,
    UiScale175 = 109,
    UiScale200 = 110,
    ScaleAuto = 111,
    AboutProductName = 112,
    LinkSite = 113,
    LinkProjectPage = 114,
    LinkLicenses = 115,
    VersionLabel = 116,
    UpdateCheckOnStartup = 117,
    UpdateModeOff = 118,
    UpdateModeNotify = 119,
    UpdateModeSilent = 120,
    SupportTitle = 121,
    SupportLine1 = 122,
    SupportLine2 = 123,
    SupportLine3 = 124,
    SupportLine4 = 125,
    FeedbackLink = 126,
    FreeOfChargeFooter = 127,
    ViewLicenseList = 128,
    SystemInfoCopied = 129,
    SystemInfoCopyFailed = 130,
    OpenFeedbackPage = 131,
    // The update button, one text per update state.
    UpdateCheck = 132,
    UpdateChecking = 133,
    UpdateUpToDate = 134,
    UpdateToVersion = 135,    // {version}
    UpdateDownloading = 136,  // {percent}
    UpdateInstalling = 137,
    UpdateRetry = 138,
    SettingsWindowTitle = 139,
    SettingsClassRegisterFailed = 140,
    SettingsWindowCreateFailed = 141,  // {e}
    AutostartSetupFailed = 142,
    AutostartEnableFailed = 143,   // {reason}
    AutostartDisableFailed = 144,  // {reason}
    // Auto-start task states and failures.
    AutostartOff = 145,
    AutostartOn = 146,
    AutostartTaskDisabled = 147,
    AutostartPathStale = 148,  // {actual}, {expected}
    AutostartNoLogonTrigger = 149,
    AutostartNoLaunchCommand = 150,
    AutostartQueryFailed = 151,
    AutostartNoProgramPath = 152,
    AutostartTaskChangeFailed = 153,
};
inline constexpr std::size_t settings_text_count = 154;

// The overlay and pins: toolbar tooltips, property row, hints, toasts, errors, pin context menu.
enum class OverlayText : uint8_t {
    MoveSelectionTip = 0,
    RectangleToolTip = 1,
    ArrowToolTip = 2,
    TextToolTip = 3,
    MarkerToolTip = 4,
    BlurToolTip = 5,
    SpotlightToolTip = 6,
    NumberBadgeToolTip = 7,
    LineToolTip = 8,
    EllipseToolTip = 9,
    FreehandToolTip = 10,
    WatermarkToolTip = 11,
    BadgeStyleTip = 12,
    FillTip = 13,
    StrokeTip = 14,
    UndoTip = 15,
    RedoTip = 16,
    PinToScreenTip = 17,
    LongScreenshotTip = 18,
    CopyTip = 19,
    SaveAsTip = 20,
    QuickSaveTip = 21,
    OpacitySliderTip = 22,
    SpacingSliderTip = 23,
    OpacityLabel = 24,
    SpacingLabel = 25,
    ColorSwatchTip = 26,     // {hex}
    GradientSwatchTip = 27,  // {from}, {to}
    CornerRadiusTip = 28,
    // Watermark property row chips: source (WatermarkText + source), layout (WatermarkSingle + layout).
    WatermarkText = 29,
    WatermarkImage = 30,
    WatermarkSingle = 31,
    WatermarkTile = 32,
    WatermarkPickImage = 33,
    RightClickKeyName = 34,
    PressAgainToLeaveEdit = 35,  // {key}
    PressAgainToExit = 36,       // {key}
    // The idle hint panel.
    HintFullscreen = 37,
    HintLastArea = 38,
    HintSnapLevel = 39,
    HintWheelKey = 40,
    HintRecapture = 41,
    HintExit = 42,
    SavedToast = 43,        // {name}
    CopiedCharacters = 44,  // {n}
    TextCopyFailed = 45,
    ClipboardHasNoText = 46,
    PastedTruncated = 47,  // {n}
    PickerShiftFormat = 48,
    PickerCopyKey = 49,
    PinOutOfMemory = 50,
    PinImageLockFailed = 51,
    CopyFailed = 52,       // {e}
    SaveFailed = 53,       // {e}
    QuickSaveFailed = 54,  // {e}
    // The pin's context menu.
    PinMenuEdit = 55,
    PinMenuCopy = 56,
    PinMenuSave = 57,
    PinMenuClose = 58,
    PinMenuCloseAll = 59,
    PinCopyFailed = 60,    // {e}
    PinLimitReached = 61,  // {limit}
    PinLimitTitle = 62,
    PinUpdateOutOfMemory = 63,
    PinUpdateLockFailed = 64,
    OverlayWindowCreateFailed = 65,  // {e}
    PinClassRegisterFailed = 66,
    PinWindowCreateFailed = 67,  // {e}
    PinCreateFailed = 68,        // {e}
    PinImageSizeInvalid = 69,
    PinBorderComposeFailed = 70,
    ClipboardOpenFailed = 71,
};
inline constexpr std::size_t overlay_text_count = 72;

// The application: tray, permission notice, file dialogs, hotkeys, start-up, capture and file output.
enum class AppText : uint8_t {
    TrayTooltip = 0,
    TrayScreenshot = 1,
    TrayPinFromClipboard = 2,
    TraySettings = 3,
    TrayExit = 4,
    StandardPermissionsTitle = 5,
    StandardPermissionsNotice = 6,
    SaveScreenshotDialogTitle = 7,
    PngFileType = 8,
    JpegFileType = 9,
    WebpFileType = 10,
    ChooseSaveFolder = 11,
    PickWatermarkImage = 12,
    HotkeyScreenshot = 13,
    HotkeyPin = 14,
    HotkeyTaken = 15,               // {name}
    HotkeyRegisterFailed = 16,      // {name}, {code}
    UnmodifiedHotkeysWarning = 17,  // {shot}, {pin}
    RawMouseInputFailed = 18,
    ScreenCaptureFailed = 19,    // {e}
    FeatureNotImplemented = 20,  // {feature}, {milestone}
    PinTooLargeToEdit = 21,
    WindowClassRegisterFailed = 22,  // {code}
    WindowCreateFailed = 23,         // {e}
    MenuClassRegisterFailed = 24,
    MenuWindowCreateFailed = 25,  // {e}
    UpdateAvailableTitle = 26,
    UpdateAvailableBody = 27,     // {version}
    FileWriteFailed = 28,         // {path}, {e}
    FileCreateFailed = 29,        // {path}, {e}
    JpegEncodeFailed = 30,        // {e}
    WebpEncodeFailed = 31,        // {e}
    UnsupportedImageFormat = 32,  // {ext}
    NoExtension = 33,
};
inline constexpr std::size_t app_text_count = 34;

// The long-screenshot bar: status line, buttons and errors.
enum class LongshotText : uint8_t {
    ScrollHint = 0,
    // The bar's buttons, in button order (Undo + position).
    Undo = 1,
    SaveAs = 2,
    Done = 3,
    Cancel = 4,
    Cancelled = 5,
    Finished = 6,
    StitchFailed = 7,
    NoFramesCaptured = 8,
    StartFailed = 9,          // {e}
    WindowCreateFailed = 10,  // {e}
    ViewportSizeInvalid = 11,
};
inline constexpr std::size_t longshot_text_count = 12;

constexpr TextTable text_table_of(SettingsText) { return TextTable::Settings; }
constexpr TextTable text_table_of(OverlayText) { return TextTable::Overlay; }
constexpr TextTable text_table_of(AppText) { return TextTable::App; }
constexpr TextTable text_table_of(LongshotText) { return TextTable::Longshot; }

constexpr std::size_t text_count(TextTable table) {
    switch (table) {
        case TextTable::Settings:
            return settings_text_count;
        case TextTable::Overlay:
            return overlay_text_count;
        case TextTable::App:
            return app_text_count;
        case TextTable::Longshot:
            return longshot_text_count;
    }
    return 0;
}

// Some texts come in runs that callers step through by a small number (a tool kind, a shortcut
// section, a long-shot button). These offset a run's first id; a step past the run's end is the
// caller's fault, and ui_text then returns an empty text rather than reading past the table.
template <typename Id>
constexpr Id text_id_offset(Id first, unsigned step) {
    const std::size_t end = text_count(text_table_of(first));
    const std::size_t v = static_cast<std::size_t>(first) + step;
    return static_cast<Id>(static_cast<std::underlying_type_t<Id>>(v < end ? v : end));
}

}  // namespace velmora
