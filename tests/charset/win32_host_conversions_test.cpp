#include "charset/host_conversions.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace ari2xls {
namespace {

using Direction = HostConversions::Direction;
using Unconvertible = HostConversions::Unconvertible;

// "データ" in code page 932, UTF-8 and EUC-JP; "é" in code page 1252.
const std::string kDataCp932 = "\x83\x66\x81\x5b\x83\x5e";
const std::string kDataUtf8 = "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf";
const std::string kDataEucJp = "\xa5\xc7\xa1\xbc\xa5\xbf";

TEST(Win32HostConversionsTest, NamesOfHostSetsOpenTheirCodePages) {
  const struct {
    const char* codeset;
    std::string host;
  } cases[] = {
      {"UTF-8", kDataUtf8},   {"utf8", kDataUtf8},     {"CP65001", kDataUtf8},
      {"EUC-JP", kDataEucJp}, {"cp20932", kDataEucJp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codeset);
    std::unique_ptr<HostConversions> conversions = openHostConversions(c.codeset);
    ASSERT_NE(conversions, nullptr);
    EXPECT_EQ(conversions->convert(Direction::kToHost, "a\\" + kDataCp932, Unconvertible::kFail),
              "a\\" + c.host);
    EXPECT_EQ(conversions->convert(Direction::kFromHost, c.host + "~", Unconvertible::kFail),
              kDataCp932 + "~");
  }
  for (const char* unknown : {"NO-SUCH-SET", "CP", "CP99999", "UTF-7", "ISO-8859-99", ""}) {
    EXPECT_EQ(openHostConversions(unknown), nullptr) << unknown;
  }
}

TEST(Win32HostConversionsTest, SingleByteHostSetReportsWhatItLacks) {
  std::unique_ptr<HostConversions> conversions = openHostConversions("windows-1252");
  ASSERT_NE(conversions, nullptr);
  // "データ" has no form in code page 1252: never a best-fit look-alike, never a default '?'.
  EXPECT_EQ(conversions->convert(Direction::kToHost, "x" + kDataCp932, Unconvertible::kFail),
            std::nullopt);
  EXPECT_EQ(conversions->convert(Direction::kToHost, "x" + kDataCp932, Unconvertible::kKeep),
            "x" + kDataCp932);
  // "é" (E9) has no code page 932 form; typed, it becomes one '?'.
  EXPECT_EQ(conversions->convert(Direction::kFromHost, "caf\xe9", Unconvertible::kReplace), "caf?");
  EXPECT_EQ(conversions->convert(Direction::kFromHost, "caf\xe9", Unconvertible::kFail),
            std::nullopt);
}

TEST(Win32HostConversionsTest, BytesOutsideCodePage932AreUnconvertible) {
  std::unique_ptr<HostConversions> conversions = openHostConversions("UTF-8");
  ASSERT_NE(conversions, nullptr);
  // 80, A0 and FD-FF are no code page 932 characters, and a pair with a trail byte that cannot
  // be one is a lone lead byte; each is reported, the rest still converts.
  for (std::string bad : {"\x80", "\xa0", "\xfd", "\xff", "\x83\x20"}) {
    SCOPED_TRACE(testing::PrintToString(bad));
    EXPECT_EQ(conversions->convert(Direction::kToHost, bad, Unconvertible::kFail), std::nullopt);
    EXPECT_EQ(conversions->convert(Direction::kToHost, kDataCp932 + bad, Unconvertible::kKeep),
              kDataUtf8 + bad);
  }
  // A host character whose code page 932 form Windows would give as one of those bytes.
  EXPECT_EQ(conversions->convert(Direction::kFromHost, "\xc2\x80", Unconvertible::kReplace), "?");
}

}  // namespace
}  // namespace ari2xls
