#include "driver/conversion_driver.h"

#include "driver/console_texts.h"
#include "driver/table_file_listener.h"
#include "recordio/field_format.h"
#include "recordio/free_form_reader.h"
#include "recordio/run_end.h"
#include "recordio/unit_table.h"

namespace ari2xls {

void ConversionDriver::run() {
  writeBanner();
  for (;;) {
    runCycle();
    if (state_.answer == 0) runEnd_.endRun();
  }
}

void ConversionDriver::writeBanner() {
  writeConsoleLine(units_, kBannerRule);
  writeConsoleLine(units_, kBannerLine1);
  writeConsoleLine(units_, kBannerLine2);
  writeConsoleLine(units_, kBannerRule);
}

void ConversionDriver::runCycle() {
  DriverState& s = state_;
  writeConsoleLine(units_, kNamePrompt);
  FreeFormReader nameReader(units_);
  nameReader.startStatement(kConsoleInputUnit);
  nameReader.readText(s.baseName.span());
  nameReader.finishStatement();

  // A failure beside the finished table is told and the dialogue goes on, so the data sets
  // still to come are converted; the run's status tells a script of the failure.
  try {
    conversion_.startDataSet(places_ ? places_() : DataSetPlace{});
    conversion_.convert(s);
  } catch (const DataSetOutputFailure& failure) {
    runEnd_.reportDataSetFailure(failure.text, failure.systemError);
  }

  writeConsoleLine(units_, kContinuePrompt);
  int16_t* answer[] = {&s.answer};
  readFieldRecord(units_, kConsoleInputUnit, BlockNumberLayout, answer);
}

}  // namespace ari2xls
