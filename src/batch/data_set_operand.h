#ifndef ARI2XLS_BATCH_DATA_SET_OPERAND_H_
#define ARI2XLS_BATCH_DATA_SET_OPERAND_H_

#include <optional>
#include <string>
#include <string_view>

namespace ari2xls {

class CharsetConverter;

/// A FILE.ari operand as a data set: the directory that stands for d:\data\map\ and the base
/// name as the dialogue holds it when the name is typed.
struct DataSetOperand {
  std::string directory;  ///< the operand's directory as given, "." when it names none
  std::string baseName;   ///< code page 932 bytes, 1 to 12 of them
  std::string fileName;   ///< the operand's own name in its directory: the raw channel file
};

/// The data set `operand` names, or nullopt with `reason` saying why its name could not be typed
/// as one base name: no .ari ending (in any letter case), no name or more than 12 bytes before
/// it, a blank, comma, apostrophe or quotation mark or a character the name rules refuse, or a
/// name that does not convert to code page 932 and back. Such a name is never cut or changed
/// into another data set's name.
std::optional<DataSetOperand> dataSetOfOperand(std::string_view operand, CharsetConverter& charset,
                                               std::string& reason);

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_DATA_SET_OPERAND_H_
