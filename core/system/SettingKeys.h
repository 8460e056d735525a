/*
 * Turns a single list of rows into one typed constant per setting and one array of pointers to
 * those constants. TS_SETTING_KEYS takes the name of another macro and applies it to each row, and
 * it is expanded twice below with two different macros, so a row cannot reach the constants and
 * miss the array. Code that knows its key when it is compiled names the constant, which lets the
 * compiler catch a misspelling; text that arrives at run time goes through FindSettingKey, which
 * searches the array. The constants and the array are constexpr, so they are ready before any
 * start-up code runs.
 */
#pragma once

#include "core/system/TSettingKey.h"

#include <cstddef>

// Every key of the settings table, declared once: the name code uses, the key's text (as settings
// files, "options=" pairs and scripts spell it), its type, its default and what it means. A key that
// is read "once per process" is cached by its reader; every other reader asks the table each time.
//
// A new setting gets a line here; code then names it, as in GetSettingBool(Setting::kNoJit).
// SettingKeysTest fails on a key written as text where settings are read or written.
#define TS_SETTING_KEYS(X)                                                                                   \
    /* Start-up: where the program is and what it is called. */                                              \
    X(kExePath, "exepath", Text, "", "the program's executable path")                                        \
    X(kProgramDir, "programdir", Text, "", "the program's folder, with a closing slash")                     \
    X(kStartupDir, "startupdir", Text, "", "the folder the program was started in")                          \
    X(kInstallKey, "installkey", Text, "",                                                                   \
      "the program folder as the preferences database names the install")                                    \
    X(kUserData, "userdata", Text, "", "the per-user data folder (\"user:\")")                               \
    X(kCommonData, "commondata", Text, "", "the shared data folder (\"common:\")")                           \
    X(kWorkingDir, "workingdir", Text, "", "the asset root folder")                                          \
    X(kInternalName, "internalname", Text, "TumblesetGame", "the program's internal name")                   \
    X(kBuildTag, "buildtag", Text, "", "the internal name, as the online services see it")                   \
    X(kGameName, "gamename", Text, "Tumbleset Application", "the game's name: its data folder's name")       \
    X(kPublisher, "publisher", Text, "",                                                                     \
      "the folder level above the game's data folders (absent: \"Halvery\"; empty: none)")                   \
    X(kVersion, "version", Text, "", "the program's version, major.minor.patch.build")                       \
    X(kWindowTitle, "windowtitle", Text, "Tumbleset Application", "the window's title")                      \
    X(kDownloadUrl, "downloadurl", Text, "", "the address given with \"-url=\"")                             \
    X(kActiveX, "activex", Flag, "0",                                                                        \
      "hosted in a web page (\"-wnd=\"): user and common folders are not scanned")                           \
    X(kTallyLine, "tallyline", Flag, "0",                                                                    \
      "start-up options come from \"tallyline.txt\"; usage metrics are kept")                                \
    X(kStringTest, "stringtest", Flag, "0",                                                                  \
      "every filled text shows as x's (\"--stringtest\"; read once per process)")                            \
    /* Keys, the cheat lock and the machine. */                                                              \
    X(kEncryptionKey, "encryptionkey", Text, "", "key of the preferences database and the high-score cache") \
    X(kEncryption, "encryption", Text, "",                                                                   \
      "\"morethan12\": the encryption key is used whole, not cut to nine")                                   \
    X(kCheatCode, "cheatcode", Text, "", "the developer cheat code, enciphered (\"--cheat\")")               \
    X(kComputerId, "computerid", Text, "", "this machine's identifier, from the online services")            \
    X(kCheatMode, "cheatmode", Flag, "0",                                                                    \
      "computed: the cheat code deciphers to this machine's identifier (the console reads it once)")         \
    X(kSpecs, "specs", Text, "", "the hardware specification report, made when \"getspecs\" is set")         \
    X(kGetSpecs, "getspecs", Flag, "0", "setting it makes the hardware specification report (\"specs\")")    \
    X(kCollectSpecs, "collectspecs", Text, "",                                                               \
      "setting it writes the system diagnostics report into that folder")                                    \
    /* Memory and the display. */                                                                            \
    X(kMemoryMax, "memorymax", Integer, "0", "the memory limit in bytes, told to the trace log")             \
    X(kVirtualVram, "virtualvram", Integer, "0", "the texture memory budget in bytes")                       \
    X(kViewportScale, "viewportscale", Number, "1", "the viewport's scale; a change applies at once")        \
    X(kVsyncWinMode, "vsyncwinmode", Flag, "0", "in a window, frames wait for the display's refresh")        \
    X(kAlwaysAllowWindowed, "alwaysallowwindowed", Flag, "0",                                                \
      "a window is allowed where the game does not fit")                                                     \
    X(kShutdown, "shutdown", Flag, "0", "set when no graphics device could be made and the program closes")  \
    X(kCollectDxSpecs, "collectdxspecs", Flag, "0", "setting it starts the device's resource statistics")    \
    X(kStopDxSpecs, "stopdxspecs", Flag, "0", "setting it stops the device's resource statistics")           \
    X(kDumpDxSpecs, "dumpdxspecs", Flag, "0",                                                                \
      "setting it writes the device's resource statistics to the log")                                       \
    /* Drawing. */                                                                                           \
    X(kAutoSlow, "autoslow", Flag, "0",                                                                      \
      "an image larger than the device takes is kept in memory, not refused")                                \
    X(kFixDrawSprite, "fixdrawsprite", Flag, "0", "a texture drawn at a point always blends by alpha")       \
    X(kNoFlipCenter, "noflipcenter", Flag, "0", "mirroring swaps corners inside the quad for every texture") \
    X(kSoftwareTextureCulling, "softwaretextureculling", Flag, "0",                                          \
      "texture drawing skips quads wholly outside the clip rectangle (read once per process)")               \
    X(kDebugTextCalibration, "debugtextcalibration", Flag, "0",                                              \
      "the text rasteriser's calibration is logged")                                                         \
    X(kCurrentSpriteCount, "current_sprite_count", Integer, "0", "the live sprites, kept by the sprites")    \
    /* Animation, particles and Lua. */                                                                      \
    X(kAnimReadOldScript, "animreadoldscript", Flag, "0",                                                    \
      "old binary \".anm\" files are read (read once per process)")                                          \
    X(kLpsOneScript, "lpsonescript", Flag, "0", "all particle systems share one Lua state")                  \
    X(kBrokenIndexedVerts, "brokenindexedverts", Flag, "0", "particles are drawn as six vertices per quad")  \
    X(kNoJit, "nojit", Flag, "0", "Lua's just-in-time compiler is off (read once per process)")              \
    /* Sound. */                                                                                             \
    X(kWarnOnDeadSound, "warnondeadsound", Flag, "0",                                                        \
      "sound instances only watch their sound, and say when it is gone")                                     \
    X(kKeepOggUncompressed, "keepogguncompressed", Flag, "0", "every Ogg Vorbis sound is decoded whole")     \
    /* Online services. */                                                                                   \
    X(kHvGameHandle, "hvgamehandle", Text, "", "the game's handle towards the online services")              \
    X(kHvGameModeName, "hvgamemodename", NumberedText, "", "each game mode's name online, by number from 1") \
    X(kHvGameMedalName, "hvgamemedalname", NumberedText, "", "each medal's name online, by number from 1")   \
    X(kHiscoreVerbose, "hiscoreverbose", Flag, "0", "the high-score client logs every request and reply")    \
    X(kSite, "site", Text, "www.redlark.example", "the host of the settings download and the metrics post")  \
    X(kPostSettingsParam, "postsettingsparam", Text, "?game=%s",                                             \
      "the settings download's query; %s stands for the game's name, encoded for an address")                \
    X(kPostMetrics, "postmetrics", Flag, "0", "the usage metrics are posted when the program ends")          \
    X(kPostMetricsId, "postmetricsid", Text, "",                                                             \
      "the machine's name in the metrics post (else \"computerid\")")                                        \
    X(kPortalName, "portalname", Text, "", "the portal edition's name, sent with the metrics post")          \
    X(kHttpConnectTimeout, "httpconnecttimeout", Integer, "10000",                                           \
      "milliseconds an HTTP request may take to connect (0 or less: the default)")                           \
    X(kHttpTimeout, "httptimeout", Integer, "30000",                                                         \
      "milliseconds an HTTP request may take in all (0 or less: the default)")                               \
    X(kHttpCaFile, "httpcafile", Text, "",                                                                   \
      "a file of certificate authorities trusted besides the system's, for https")                           \
    X(kDxBroken, "dxbroken", Flag, "0", "the graphics device is known broken: no movie is started")          \
    X(kFlashMajorVersion, "flashmajorversion", Integer, "0",                                                 \
      "the lowest movie player version a movie needs")                                                       \
    /* Level play. */                                                                                        \
    X(kCheat, "cheat", Flag, "0", "the developer's keys of level play act (F5 the editor, F7 a win)")        \
    X(kReplay, "replay", Flag, "0",                                                                          \
      "every level plays its stored input record back instead of recording the player's input")

namespace TS50 {

namespace Setting {
// Makes one constant from one row. The row X(kNoJit, "nojit", Flag, "0", ...) becomes inline
// constexpr TSettingKey kNoJit{"nojit", TSettingType::kFlag, "0", ...}. The type word is pasted
// after a k, so a row whose word has no matching TSettingType enumerator does not compile.
// Defaults are written as text whatever the type, as in "30000" for the Integer key kHttpTimeout.
// The order inside the braces has to agree with what TSettingKey expects. Being inline, each
// constant is one object across all sources that include this header, so its address identifies
// the key everywhere.
#define TS_DECLARE_SETTING(id, text, type, defaultValue, meaning)                                            \
    inline constexpr TSettingKey id{text, TSettingType::k##type, defaultValue, meaning};
// The rows become declarations here, inside namespace Setting. Two rows with the same identifier
// fail to compile, but two rows with the same text do not, and FindSettingKey would then return
// only the earlier one. Each line of the list except the last must end in a backslash. Notes
// within the list have to be block comments, because lines are joined before comments are removed
// and a line comment would swallow all the rows after it. A comma inside a quoted text is
// harmless, while one outside quotes would split the row into too many arguments.
TS_SETTING_KEYS(TS_DECLARE_SETTING)
#undef TS_DECLARE_SETTING
} // namespace Setting

// Every declared key, in declaration order.
#define TS_SETTING_ADDRESS(id, text, type, defaultValue, meaning) &Setting::id,
// This expansion uses only the identifier of a row and gives &Setting::kExePath,
// &Setting::kProgramDir, and so on, so it must stand after the constants. The comma that ends the
// last entry is allowed in an initialiser, and the array's length follows from the number of rows.
// The order matters to FindSettingKey, which stops at the first match: a key spelled like a member
// of a numbered family, such as "hvgamemodename1", would have to be declared before
// kHvGameModeName to be found as itself. The entries point at the constants and copy nothing.
inline constexpr const TSettingKey* kSettingKeys[] = {TS_SETTING_KEYS(TS_SETTING_ADDRESS)};
#undef TS_SETTING_ADDRESS

// The declared key of that text (a numbered family's key for its members), or null.
const TSettingKey* FindSettingKey(const str& text);

} // namespace TS50
