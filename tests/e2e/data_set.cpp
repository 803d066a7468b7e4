#include "e2e/data_set.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace e2e {
namespace {

/// Channels the table file leaves out.
bool isExcluded(int channel) {
  return channel == 25 || channel == 32 || channel == 39 || channel == 46;
}

/// The single-precision value of a token; a null value leaves the cleared 0.0.
float valueOf(const std::string& token) {
  return token.empty() ? 0.0f : std::strtof(token.c_str(), nullptr);
}

/// A line of values separated by blanks; a null value opens it with a comma.
std::string valueLine(const std::string* tokens, size_t count, const std::string& lineEnd) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (tokens[i].empty()) {
      if (i != 0) throw std::logic_error("a null value may only open a line");
      text += ",";
      continue;
    }
    if (i != 0) text += " ";
    text += tokens[i];
  }
  return text + lineEnd;
}

/// A decimal token with one fractional digit.
std::string decimal(int whole, int tenth) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%d.%d", whole < 0 ? "-" : "", std::abs(whole), tenth);
  return buffer;
}

}  // namespace

std::string DataSet::rawChannelFileText() const {
  std::string text = valueLine(headerWords.data(), 4, lineEnd);
  for (const auto* series : {&series1, &series2})
    for (size_t row = 0; row < 8; ++row) text += valueLine(series->data() + row * 8, 8, lineEnd);
  return text;
}

std::string DataSet::companionFileText() const {
  return companionLine + lineEnd + "99999 this line is never read" + lineEnd;
}

std::string DataSet::expectedTableFile() const {
  float first[64], second[64], difference[64];
  for (int i = 0; i < 64; ++i) {
    first[i] = valueOf(series1[i]);
    second[i] = valueOf(series2[i]);
  }
  float minimum = 100.0f;
  for (float v : first)
    if (v <= minimum) minimum = v;
  for (int i = 0; i < 64; ++i) {
    difference[i] = second[i] - first[i];
    first[i] = first[i] - minimum;
    second[i] = second[i] - minimum;
  }
  std::string file;
  int block = 0;
  for (const float* column : {first, second, difference}) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3d\r\n", ++block);
    file += buffer;
    int cell = 0;
    for (int channel = 1; channel <= 64; ++channel) {
      if (isExcluded(channel)) continue;
      // The test data keep every cell inside the 16-bit range: plain truncation toward zero.
      auto value = static_cast<int16_t>(std::trunc(column[channel - 1]));
      std::snprintf(buffer, sizeof buffer, "%10d\t", value);
      file += buffer;
      if (++cell % 6 == 0) file += "\r\n";
    }
  }
  return file;
}

DataSet workedExampleDataSet() {
  DataSet set;
  set.headerWords = {"1", "2", "3", "4"};
  set.companionLine = "   11   22   33   44";
  const char* opening[] = {"0.0", "12.7", "3.9", "100.2", "250.5", "7.0", "5.0"};
  for (int i = 0; i < 7; ++i) set.series1[i] = opening[i];
  for (int ch = 8; ch <= 64; ++ch) set.series1[ch - 1] = decimal((ch * 37) % 300, ch % 10);
  set.series1[9] = "1.5E+02";
  for (int ch = 1; ch <= 64; ++ch) set.series2[ch - 1] = decimal((ch * 53) % 400 - 150, ch % 7);
  set.series2[6] = "4.3";  // a difference of -0.7, written as 0
  // Values that would stand out if an excluded channel slipped into the table.
  for (int ch : {25, 32, 39, 46}) {
    set.series1[ch - 1] = "9999";
    set.series2[ch - 1] = "-9999";
  }
  return set;
}

DataSet nullValuesDataSet() {
  DataSet set;
  set.headerWords = {"", "6", "7", "8"};
  set.companionLine = "   55   66   77   88";
  set.lineEnd = "\r\n";
  for (int ch = 1; ch <= 64; ++ch) {
    set.series1[ch - 1] = decimal((ch * 29) % 250 - 10, (ch * 3) % 10);
    set.series2[ch - 1] = decimal((ch * 41) % 500 - 200, ch % 10);
  }
  set.series1[0] = "";        // channel 1 of the first series: null, so 0.0
  set.series1[56] = "";       // channel 57 of the first series: null
  set.series2[0] = "";        // channel 1 of the second series: null
  set.series1[31] = "-20.0";  // the minimum, at an excluded channel
  set.series1[1] = "-19.5";   // shifted to 0.5, written as 0
  set.series1[2] = "32000";   // with -768 the difference is -32768
  set.series2[2] = "-768";
  set.series2[3] = "32747.0";  // shifted to 32767
  return set;
}

DataSet highValuesDataSet() {
  DataSet set;
  set.headerWords = {"-7", "32767", "-32768", "0"};
  set.companionLine = "  -12    0    5    9";
  for (int ch = 1; ch <= 64; ++ch) {
    set.series1[ch - 1] = decimal(100 + (ch * 17) % 900, 5);
    set.series2[ch - 1] = decimal((ch * 23) % 600, (ch * 7) % 10);
  }
  set.series1[10] = "150.5";  // 50.5 above the zero point, written as 50
  return set;
}

std::string withoutLastValue(std::string text) {
  text.pop_back();  // the final LF
  text.erase(text.rfind(' '));
  return text + "\n";
}

}  // namespace e2e
