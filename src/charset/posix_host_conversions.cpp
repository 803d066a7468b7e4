#include "charset/host_conversions.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <string_view>

namespace ari2xls {
namespace {

// The program's character set. Always this name: some converters map 0x5C of "SHIFT_JIS" to a
// yen sign, which would turn every backslash of a DOS path into one.
constexpr const char* kProgramCodeset = "CP932";

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

/// The conversions through iconv descriptors.
class IconvConversions : public HostConversions {
 public:
  IconvConversions(iconv_t toHost, iconv_t fromHost, iconv_t hostToUnicode)
      : toHost_(toHost), fromHost_(fromHost), hostToUnicode_(hostToUnicode) {}
  ~IconvConversions() override;
  IconvConversions(const IconvConversions&) = delete;
  IconvConversions& operator=(const IconvConversions&) = delete;

  std::optional<std::string> convert(Direction direction, std::string_view text,
                                     Unconvertible unconvertible) override;

 private:
  /// The length in bytes of the host character that `text` starts with; 1 for a byte that starts
  /// none.
  std::size_t hostCharacterLength(std::string_view text);

  // iconv descriptors carry state, and a signal may close the console from the main thread
  // while the program's thread writes, so each conversion runs alone.
  std::mutex mutex_;
  iconv_t toHost_;
  iconv_t fromHost_;
  // From the host set to UTF-32, only to tell where a host character ends.
  iconv_t hostToUnicode_;
};

IconvConversions::~IconvConversions() {
  iconv_close(toHost_);
  iconv_close(fromHost_);
  if (hostToUnicode_ != kNoConversion) iconv_close(hostToUnicode_);
}

std::size_t IconvConversions::hostCharacterLength(std::string_view text) {
  if (hostToUnicode_ == kNoConversion) return 1;
  // Room for exactly one character: the conversion stops right behind it.
  char unit[4];
  char* out = unit;
  std::size_t outLeft = sizeof unit;
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  iconv(hostToUnicode_, nullptr, nullptr, nullptr, nullptr);
  iconv(hostToUnicode_, &in, &inLeft, &out, &outLeft);
  std::size_t length = static_cast<std::size_t>(in - text.data());
  return length > 0 ? length : 1;
}

std::optional<std::string> IconvConversions::convert(Direction direction, std::string_view text,
                                                     Unconvertible unconvertible) {
  iconv_t descriptor = direction == Direction::kToHost ? toHost_ : fromHost_;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string result;
  result.reserve(text.size() * 3 / 2 + 8);
  char chunk[1024];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    char* out = chunk;
    std::size_t outLeft = sizeof chunk;
    std::size_t done = iconv(descriptor, &in, &inLeft, &out, &outLeft);
    result.append(chunk, static_cast<std::size_t>(out - chunk));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // EILSEQ or EINVAL: the byte does not start a sequence that converts. It is shown as it
      // is, or the whole character is replaced; the conversion starts afresh behind it.
      if (unconvertible == Unconvertible::kFail) return std::nullopt;
      std::size_t skipped = 1;
      if (unconvertible == Unconvertible::kReplace) {
        skipped = hostCharacterLength(std::string_view(in, inLeft));
        result.push_back('?');
      } else {
        result.push_back(*in);
      }
      in += skipped;
      inLeft -= skipped;
      iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // A set with shift states may need to return to its initial state at the end.
  char* out = chunk;
  std::size_t outLeft = sizeof chunk;
  if (iconv(descriptor, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1) &&
      unconvertible == Unconvertible::kFail) {
    return std::nullopt;
  }
  result.append(chunk, static_cast<std::size_t>(out - chunk));
  return result;
}

}  // namespace

std::unique_ptr<HostConversions> openHostConversions(const std::string& hostCodeset) {
  iconv_t toHost = iconv_open(hostCodeset.c_str(), kProgramCodeset);
  iconv_t fromHost = iconv_open(kProgramCodeset, hostCodeset.c_str());
  if (toHost == kNoConversion || fromHost == kNoConversion) {
    // A set iconv does not know: no conversions at all.
    if (toHost != kNoConversion) iconv_close(toHost);
    if (fromHost != kNoConversion) iconv_close(fromHost);
    return nullptr;
  }
  return std::make_unique<IconvConversions>(toHost, fromHost,
                                            iconv_open("UTF-32LE", hostCodeset.c_str()));
}

}  // namespace ari2xls
