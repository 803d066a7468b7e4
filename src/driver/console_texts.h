#ifndef ARI2XLS_DRIVER_CONSOLE_TEXTS_H_
#define ARI2XLS_DRIVER_CONSOLE_TEXTS_H_

#include <string_view>

namespace ari2xls {

// The converter's console texts. The Japanese ones are code page 932 bytes; the readable text
// stands in the comment beside each.

/// 46 plus signs.
inline constexpr std::string_view kBannerRule = "++++++++++++++++++++++++++++++++++++++++++++++";
/// "ariデータをexcel fileに変換するプログラムです。" (47 bytes)
inline constexpr std::string_view kBannerLine1 =
    "ari\x83\x66\x81\x5b\x83\x5e\x82\xf0"
    "excel file\x82\xc9\x95\xcf\x8a\xb7\x82\xb7\x82\xe9\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80"
    "\x82\xc5\x82\xb7\x81\x42";
/// "ariデータがd:\data\map\にあることを確認して下さい。" (51 bytes)
inline constexpr std::string_view kBannerLine2 =
    "ari\x83\x66\x81\x5b\x83\x5e\x82\xaa"
    "d:\\data\\map\\\x82\xc9\x82\xa0\x82\xe9\x82\xb1\x82\xc6\x82\xf0\x8a\x6d\x94\x46\x82\xb5"
    "\x82\xc4\x89\xba\x82\xb3\x82\xa2\x81\x42";
/// "ariデータファイルを入力してください (xxx.ari):" (46 bytes)
inline constexpr std::string_view kNamePrompt =
    "ari\x83\x66\x81\x5b\x83\x5e\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x93\xfc\x97\xcd\x82\xb5"
    "\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2 (xxx.ari):";
/// Before the raw channel and companion file names.
inline constexpr std::string_view kReadingFile = "reading a file    :";
/// Before the raw channel file name at its second reading.
inline constexpr std::string_view kReadingFileAgain = "reading a file";
/// "ファイルを書き込み中" (20 bytes), before the table file name.
inline constexpr std::string_view kWritingFile =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x92\x86";
inline constexpr std::string_view kContinuePrompt = "more data yes or no (1/0)  :";

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_CONSOLE_TEXTS_H_
