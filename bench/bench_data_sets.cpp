#include "bench_data_sets.h"

#include <cstdint>
#include <cstdio>

#include "datafiles/raw_channel_file.h"
#include "in_memory_file_system.h"
#include "null_console.h"
#include "recordio/unit_table.h"

namespace ari2xls::bench {

std::string typicalRawChannelFile() {
  std::string text = "120 -3 7 1500\n";
  // A fixed pseudo-random sequence: values between -50.0 and 349.9, as a lab file holds them.
  uint32_t seed = 12345;
  for (int line = 0; line < 16; ++line) {
    for (int i = 0; i < 8; ++i) {
      seed = seed * 1103515245u + 12345u;
      int tenths = static_cast<int>((seed >> 8) % 4000u) - 500;
      char value[16];
      std::snprintf(value, sizeof value, "%s%d.%d", tenths < 0 ? "-" : "",
                    (tenths < 0 ? -tenths : tenths) / 10, (tenths < 0 ? -tenths : tenths) % 10);
      if (i != 0) text += ' ';
      text += value;
    }
    text += '\n';
  }
  return text;
}

std::string everyFormRawChannelFile() {
  // Eight lines of exactly eight items each, used for both series.
  static constexpr std::string_view kSeriesLines[] = {
      "1.5E+02 1.5D2 150 1.5+2 2.5e-1 3.25d1 4.0q0 -7.5Q-1\r\n",
      "3*42.5 ,, 12 2*-1.25e1 1.5-3\r\n",
      ",4.5,6.5,,8.5, 9.5 , 10.5,11.5\r\n",
      "4* .5 +6. -.25 1e1\n",
      "1.0E0,2.0d0,3.0Q0,4.0e+0,5.0D-0,6.0q+0,7.0+0,8.0-0\n",
      "8*0.125\n",
      "123456789.0\t1.17549435E-38\t3.4028234e38\t1e-45\t-0.0\t0\t-32768\t32767\n",
      "2*1.5 2*2.5 2*3.5 2*-987.5\n",
  };
  // Header words: an integer, a real truncated toward zero, a repeated value, blank lines.
  std::string text = "\n  12,-3.7, 2*7\n\n";
  for (int series = 0; series < 2; ++series) {
    for (std::string_view line : kSeriesLines) text += line;
  }
  return text;
}

ChannelTable typicalChannelTable() {
  InMemoryFileSystem files;
  files.addFile(kRawChannelFileName.substr(0, kRawChannelFileName.find(' ')),
                typicalRawChannelFile());
  NullConsole console;
  UnitTable units(files, console);
  HeaderWords header;
  ChannelTable channels;
  RawChannelReading none;
  readRawChannelFile(units, kRawChannelFileName, header, channels, none);
  return channels;
}

}  // namespace ari2xls::bench
