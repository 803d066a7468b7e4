#include "workbook/workbook_parts.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace ari2xls {
namespace {

// The parts of a workbook with three sheets, one drawing with one chart, shared strings and two
// cell styles (plain and bold). Every part but the sheets, the shared strings and the chart is
// the same in every workbook; those five are these texts with the numbers and the data set's
// name filled in.

#define ARI2XLS_XML_DECLARATION "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
#define ARI2XLS_PACKAGE_RELATIONSHIPS "http://schemas.openxmlformats.org/package/2006/relationships"
#define ARI2XLS_RELATIONSHIP_TYPE \
  "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
#define ARI2XLS_SPREADSHEET_MAIN "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
#define ARI2XLS_CONTENT_TYPE "application/vnd.openxmlformats-officedocument."

constexpr std::string_view kContentTypes = ARI2XLS_XML_DECLARATION
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" "
    "ContentType=\"" ARI2XLS_CONTENT_TYPE
    "extended-properties+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"" ARI2XLS_CONTENT_TYPE
    "spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"" ARI2XLS_CONTENT_TYPE
    "spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"" ARI2XLS_CONTENT_TYPE
    "spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
    "ContentType=\"" ARI2XLS_CONTENT_TYPE
    "spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet3.xml\" "
    "ContentType=\"" ARI2XLS_CONTENT_TYPE
    "spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/charts/chart1.xml\" "
    "ContentType=\"" ARI2XLS_CONTENT_TYPE
    "drawingml.chart+xml\"/>"
    "<Override PartName=\"/xl/drawings/drawing1.xml\" "
    "ContentType=\"" ARI2XLS_CONTENT_TYPE
    "drawing+xml\"/>"
    "<Override PartName=\"/xl/sharedStrings.xml\" "
    "ContentType=\"" ARI2XLS_CONTENT_TYPE
    "spreadsheetml.sharedStrings+xml\"/>"
    "</Types>";

constexpr std::string_view kPackageRelationships = ARI2XLS_XML_DECLARATION
    "<Relationships xmlns=\"" ARI2XLS_PACKAGE_RELATIONSHIPS
    "\">"
    "<Relationship Id=\"rId1\" Type=\"" ARI2XLS_RELATIONSHIP_TYPE
    "officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
    "core-properties\" Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"" ARI2XLS_RELATIONSHIP_TYPE
    "extended-properties\" "
    "Target=\"docProps/app.xml\"/>"
    "</Relationships>";

/// The application's properties: the program that wrote the workbook and the sheets' names.
constexpr std::string_view kApplicationProperties = ARI2XLS_XML_DECLARATION
    "<Properties "
    "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
    "<Application>ari2xls</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
    "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\">"
    "<vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
    "<vt:variant><vt:i4>3</vt:i4></vt:variant></vt:vector></HeadingPairs>"
    "<TitlesOfParts><vt:vector size=\"3\" baseType=\"lpstr\">"
    "<vt:lpstr>table</vt:lpstr><vt:lpstr>data set</vt:lpstr><vt:lpstr>series</vt:lpstr>"
    "</vt:vector></TitlesOfParts>"
    "<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
    "<HyperlinksChanged>false</HyperlinksChanged></Properties>";

/// The core properties, without a date: the same data set always gives the same bytes.
constexpr std::string_view kCoreProperties = ARI2XLS_XML_DECLARATION
    "<cp:coreProperties "
    "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy></cp:coreProperties>";

/// The workbook: sheet `table`, sheet `data set`, and sheet `series`, which it opens on. The data
/// set's sheet comes before the chart's, whose title names its cell: a reader that makes the
/// sheets as it reads them finds it there.
constexpr std::string_view kWorkbook = ARI2XLS_XML_DECLARATION
    "<workbook xmlns=\"" ARI2XLS_SPREADSHEET_MAIN
    "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView activeTab=\"2\"/></bookViews>"
    "<sheets><sheet name=\"table\" sheetId=\"1\" r:id=\"rId1\"/>"
    "<sheet name=\"data set\" sheetId=\"2\" r:id=\"rId2\"/>"
    "<sheet name=\"series\" sheetId=\"3\" r:id=\"rId3\"/></sheets></workbook>";

constexpr std::string_view kWorkbookRelationships =
    ARI2XLS_XML_DECLARATION "<Relationships xmlns=\"" ARI2XLS_PACKAGE_RELATIONSHIPS
                            "\">"
                            "<Relationship Id=\"rId1\" Type=\"" ARI2XLS_RELATIONSHIP_TYPE
                            "worksheet\" "
                            "Target=\"worksheets/sheet1.xml\"/>"
                            "<Relationship Id=\"rId2\" Type=\"" ARI2XLS_RELATIONSHIP_TYPE
                            "worksheet\" "
                            "Target=\"worksheets/sheet2.xml\"/>"
                            "<Relationship Id=\"rId3\" Type=\"" ARI2XLS_RELATIONSHIP_TYPE
                            "worksheet\" "
                            "Target=\"worksheets/sheet3.xml\"/>"
                            "<Relationship Id=\"rId4\" Type=\"" ARI2XLS_RELATIONSHIP_TYPE
                            "styles\" "
                            "Target=\"styles.xml\"/>"
                            "<Relationship Id=\"rId5\" Type=\"" ARI2XLS_RELATIONSHIP_TYPE
                            "sharedStrings\" "
                            "Target=\"sharedStrings.xml\"/>"
                            "</Relationships>";

constexpr std::string_view kSeriesSheetRelationships =
    ARI2XLS_XML_DECLARATION "<Relationships xmlns=\"" ARI2XLS_PACKAGE_RELATIONSHIPS
                            "\">"
                            "<Relationship Id=\"rId1\" Type=\"" ARI2XLS_RELATIONSHIP_TYPE
                            "drawing\" "
                            "Target=\"../drawings/drawing1.xml\"/>"
                            "</Relationships>";

/// The chart's frame: from the top left corner of F2 to 16 pixels into column T and 6 into row
/// 42 (912 by 806 pixels of the default cells, 1.9 and 2.8 times a chart's usual 480 by 288).
constexpr std::string_view kDrawing = ARI2XLS_XML_DECLARATION
    "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
    "<xdr:twoCellAnchor>"
    "<xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff>"
    "<xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
    "<xdr:to><xdr:col>19</xdr:col><xdr:colOff>152400</xdr:colOff>"
    "<xdr:row>41</xdr:row><xdr:rowOff>60960</xdr:rowOff></xdr:to>"
    "<xdr:graphicFrame macro=\"\">"
    "<xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/>"
    "</xdr:nvGraphicFramePr>"
    "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm>"
    "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
    "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "r:id=\"rId1\"/>"
    "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>"
    "</xdr:wsDr>";

constexpr std::string_view kDrawingRelationships =
    ARI2XLS_XML_DECLARATION "<Relationships xmlns=\"" ARI2XLS_PACKAGE_RELATIONSHIPS
                            "\">"
                            "<Relationship Id=\"rId1\" Type=\"" ARI2XLS_RELATIONSHIP_TYPE
                            "chart\" "
                            "Target=\"../charts/chart1.xml\"/>"
                            "</Relationships>";

/// Two cell styles: 0 plain, 1 bold (the header rows), both in an 11-point sans-serif font.
constexpr std::string_view kStyles = ARI2XLS_XML_DECLARATION
    "<styleSheet xmlns=\"" ARI2XLS_SPREADSHEET_MAIN
    "\">"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

constexpr std::string_view kWorksheetStart = ARI2XLS_XML_DECLARATION
    "<worksheet xmlns=\"" ARI2XLS_SPREADSHEET_MAIN
    "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
constexpr std::string_view kPageMargins =
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
    "footer=\"0.3\"/>";

constexpr std::string_view kTableSheetHead =
    "<dimension ref=\"A1:F33\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>";

/// The series sheet fits one page, printed landscape; its columns are wide enough for the header
/// row, which stays in view when the rows are scrolled, and it is the sheet the workbook opens on.
constexpr std::string_view kSeriesSheetHead =
    "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><dimension ref=\"A1:D61\"/>"
    "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
    "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
    "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/>"
    "<cols><col min=\"1\" max=\"1\" width=\"11.7109375\" customWidth=\"1\"/>"
    "<col min=\"2\" max=\"3\" width=\"19.7109375\" customWidth=\"1\"/>"
    "<col min=\"4\" max=\"4\" width=\"32.7109375\" customWidth=\"1\"/></cols><sheetData>";
constexpr std::string_view kSeriesSheetTail =
    "<pageSetup orientation=\"landscape\"/><drawing r:id=\"rId1\"/></worksheet>";

/// The data set sheet: a header row over one row of facts, the name in A and the numbers in B to
/// F, in columns wide enough for the name and the labels; printed, it fits one page.
constexpr std::string_view kDataSetSheetHead =
    "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><dimension ref=\"A1:F2\"/>"
    "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/>"
    "<cols><col min=\"1\" max=\"1\" width=\"14.7109375\" customWidth=\"1\"/>"
    "<col min=\"2\" max=\"6\" width=\"11.7109375\" customWidth=\"1\"/></cols><sheetData>";

/// The shared strings: the series sheet's header row (0 to 3), the data set sheet's (4, the label
/// of the name, and 5 to 9, those of the numbers), the name (10), and the text of an infinite
/// zero point (11).
constexpr std::string_view kNameLabel = "Name";
constexpr int kNameLabelString = 4;
constexpr int kFirstLabelString = 5;
constexpr int kNameString = 10;
constexpr int kFixedStrings = 11;

constexpr std::string_view kSharedStringsHead =
    ARI2XLS_XML_DECLARATION "<sst xmlns=\"" ARI2XLS_SPREADSHEET_MAIN "\" count=\"";

/// The data set sheet's columns: the name in A, the numbers from B on.
constexpr char kNameColumn = 'A';
constexpr char kFirstNumberColumn = 'B';

constexpr std::string_view kChartHead = ARI2XLS_XML_DECLARATION
    "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<c:lang val=\"en-US\"/><c:chart>"
    // Titled from the name's cell, so that no name is ever taken for a formula.
    "<c:title><c:tx><c:strRef><c:f>'data set'!$A$2</c:f>"
    "<c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>";
constexpr std::string_view kChartTitleTail =
    "</c:v></c:pt></c:strCache></c:strRef></c:tx><c:layout/>"
    "<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr/></a:pPr><a:endParaRPr lang=\"en-US\"/>"
    "</a:p></c:txPr></c:title>"
    // An XY chart: each point stands at its channel's true number, so that the places of the
    // four dropped channels stay between their neighbours, which the lines join.
    "<c:plotArea><c:layout/><c:scatterChart><c:scatterStyle val=\"lineMarker\"/>"
    "<c:varyColors val=\"0\"/>";
/// The lines of the three series, 2.25 points wide, in blue, red and green, and the grid lines in
/// grey further down: the package has no theme for a reader to take colours from.
constexpr std::array<std::string_view, 3> kSeriesLines = {
    "<c:spPr><a:ln w=\"28575\"><a:solidFill><a:srgbClr val=\"4F81BD\"/></a:solidFill></a:ln>"
    "</c:spPr>",
    "<c:spPr><a:ln w=\"28575\"><a:solidFill><a:srgbClr val=\"C0504D\"/></a:solidFill></a:ln>"
    "</c:spPr>",
    "<c:spPr><a:ln w=\"28575\"><a:solidFill><a:srgbClr val=\"9BBB59\"/></a:solidFill></a:ln>"
    "</c:spPr>",
};
constexpr std::string_view kNumberCacheHead =
    "<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"60\"/>";
/// Both axes hold numbers: the channels along the bottom from 0 to 64 in steps of 8, the values
/// up the left. Their labels stand at the bottom and the left edge even where the other axis
/// crosses at a zero inside the plot.
constexpr std::string_view kChartTail =
    "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:scatterChart>"
    "<c:valAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/>"
    "<c:max val=\"64\"/><c:min val=\"0\"/></c:scaling><c:delete val=\"0\"/>"
    "<c:axPos val=\"b\"/>"
    "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr/></a:pPr>"
    "<a:r><a:rPr lang=\"en-US\"/><a:t>Channel</a:t></a:r></a:p></c:rich></c:tx><c:layout/>"
    "</c:title>"
    "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark val=\"out\"/>"
    "<c:minorTickMark val=\"none\"/><c:tickLblPos val=\"low\"/>"
    "<c:crossAx val=\"2\"/><c:crosses val=\"autoZero\"/><c:crossBetween val=\"midCat\"/>"
    "<c:majorUnit val=\"8\"/></c:valAx>"
    "<c:valAx><c:axId val=\"2\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>"
    "<c:delete val=\"0\"/><c:axPos val=\"l\"/><c:majorGridlines><c:spPr><a:ln w=\"9525\">"
    "<a:solidFill><a:srgbClr val=\"868686\"/></a:solidFill></a:ln></c:spPr></c:majorGridlines>"
    "<c:title><c:tx><c:rich><a:bodyPr rot=\"-5400000\" vert=\"horz\"/><a:lstStyle/><a:p><a:pPr>"
    "<a:defRPr/></a:pPr><a:r><a:rPr lang=\"en-US\"/><a:t>Value</a:t></a:r></a:p></c:rich>"
    "</c:tx><c:layout/></c:title>"
    "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark val=\"out\"/>"
    "<c:minorTickMark val=\"none\"/><c:tickLblPos val=\"low\"/>"
    "<c:crossAx val=\"1\"/><c:crosses val=\"autoZero\"/><c:crossBetween val=\"midCat\"/>"
    "</c:valAx></c:plotArea>"
    "<c:legend><c:legendPos val=\"b\"/><c:layout/><c:overlay val=\"0\"/></c:legend>"
    "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/>"
    "</c:chart>"
    "<c:printSettings><c:headerFooter/><c:pageMargins b=\"0.75\" l=\"0.7\" r=\"0.7\" t=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/><c:pageSetup/></c:printSettings></c:chartSpace>";

#undef ARI2XLS_XML_DECLARATION
#undef ARI2XLS_PACKAGE_RELATIONSHIPS
#undef ARI2XLS_RELATIONSHIP_TYPE
#undef ARI2XLS_SPREADSHEET_MAIN
#undef ARI2XLS_CONTENT_TYPE

/// Appends `<c r="` and the reference of the cell in `column` of row `row`.
void appendCellStart(PartText& out, char column, int row) {
  out.append("<c r=\"");
  out.append(column);
  out.appendInt(row);
}

/// Appends the cell in `column` of `row` holding the number `value`.
void appendNumberCell(PartText& out, char column, int row, int value) {
  appendCellStart(out, column, row);
  out.append("\"><v>");
  out.appendInt(value);
  out.append("</v></c>");
}

/// Appends the cell in `column` of `row` holding shared string `index`, bold when `bold`.
void appendStringCell(PartText& out, char column, int row, int index, bool bold) {
  appendCellStart(out, column, row);
  out.append(bold ? std::string_view("\" s=\"1\" t=\"s\"><v>")
                  : std::string_view("\" t=\"s\"><v>"));
  out.appendInt(index);
  out.append("</v></c>");
}

/// Appends the row start `<row r="N">`.
void appendRowStart(PartText& out, int row) {
  out.append("<row r=\"");
  out.appendInt(row);
  out.append("\">");
}

/// Appends the shortest decimal that reads back as `value`, a finite number.
void appendDouble(PartText& out, double value) {
  char digits[32];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  if (error == std::errc())
    out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

/// Appends the cell in `column` of `row` holding `value`, or, where it is infinite, the next
/// shared string that names it.
void appendLabelledNumberCell(PartText& out, char column, int row, double value,
                              int& infinityString) {
  if (std::isfinite(value)) {
    appendCellStart(out, column, row);
    out.append("\"><v>");
    appendDouble(out, value);
    out.append("</v></c>");
  } else {
    appendStringCell(out, column, row, infinityString++, false);
  }
}

/// The text that stands for an infinite number, which a workbook cell cannot hold.
std::string_view infinityText(double value) { return value < 0 ? "-Infinity" : "Infinity"; }

/// Whether `text` starts or ends with white space, which a reader keeps only when told to.
bool hasOuterSpace(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  return !text.empty() && (space(text.front()) || space(text.back()));
}

/// Whether the `_` at `at` starts what a reader would take for an escape: `_x` with four
/// hexadecimal digits and `_`.
bool startsEscape(std::string_view text, std::size_t at) {
  if (at + 7 > text.size() || text[at + 1] != 'x' || text[at + 6] != '_') return false;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    char c = text[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

/// Appends one shared string.
void appendSharedString(PartText& out, std::string_view text) {
  out.append(hasOuterSpace(text) ? std::string_view("<si><t xml:space=\"preserve\">")
                                 : std::string_view("<si><t>"));
  appendXmlText(text, out);
  out.append("</t></si>");
}

/// Appends the cached points of the series sheet's column `column` of rows 2 to 61 (0 the
/// channel, the same in every workbook; 1 to 3 the series, marked as changing).
void appendNumberCache(PartText& out, const WorkbookContents& contents, int column) {
  out.append(kNumberCacheHead);
  if (column != 0) out.mark();
  for (std::size_t i = 0; i < contents.seriesRows.size(); ++i) {
    const SeriesRow& row = contents.seriesRows[i];
    out.append("<c:pt idx=\"");
    out.appendInt(static_cast<int>(i));
    out.append("\"><c:v>");
    out.appendInt(column == 0 ? row.channel : row.values[column - 1]);
    out.append("</c:v></c:pt>");
  }
  if (column != 0) out.mark();
  out.append("</c:numCache>");
}

}  // namespace

void appendXmlText(std::string_view text, PartText& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&') {
      out.append("&amp;");
    } else if (c == '<') {
      out.append("&lt;");
    } else if (c == '>') {
      out.append("&gt;");
    } else if (byte < 0x20 && c != '\t' && c != '\n') {
      // XML has no place for most control characters, and a carriage return would be read as a
      // line feed: the workbook's own escape keeps each.
      out.append("_x00");
      out.append(kHex[byte >> 4]);
      out.append(kHex[byte & 0xf]);
      out.append('_');
    } else if (c == '_' && startsEscape(text, i)) {
      out.append("_x005F_");
    } else {
      out.append(c);
    }
  }
}

void appendTableSheet(const WorkbookContents& contents, PartText& out) {
  out.append(kWorksheetStart);
  out.append(kTableSheetHead);
  out.mark();
  for (int row = 0; row < kTableSheetRows; ++row) {
    appendRowStart(out, row + 1);
    const std::vector<int16_t>& cells = contents.tableRows[row];
    for (std::size_t column = 0; column < cells.size(); ++column) {
      appendNumberCell(out, static_cast<char>('A' + column), row + 1, cells[column]);
    }
    out.append("</row>");
  }
  out.mark();
  out.append("</sheetData>");
  out.append(kPageMargins);
  out.append("</worksheet>");
}

void appendSeriesSheet(const WorkbookContents& contents, PartText& out) {
  out.append(kWorksheetStart);
  out.append(kSeriesSheetHead);
  appendRowStart(out, 1);
  for (std::size_t column = 0; column < kSeriesHeader.size(); ++column) {
    appendStringCell(out, static_cast<char>('A' + column), 1, static_cast<int>(column), true);
  }
  out.append("</row>");
  out.mark();
  for (std::size_t i = 0; i < contents.seriesRows.size(); ++i) {
    const SeriesRow& series = contents.seriesRows[i];
    const int row = static_cast<int>(i) + 2;
    appendRowStart(out, row);
    appendNumberCell(out, 'A', row, series.channel);
    for (std::size_t k = 0; k < series.values.size(); ++k) {
      appendNumberCell(out, static_cast<char>('B' + k), row, series.values[k]);
    }
    out.append("</row>");
  }
  out.mark();
  out.append("</sheetData>");
  out.append(kPageMargins);
  out.append(kSeriesSheetTail);
}

void appendDataSetSheet(const WorkbookContents& contents, PartText& out) {
  out.append(kWorksheetStart);
  out.append(kDataSetSheetHead);
  appendRowStart(out, 1);
  appendStringCell(out, kNameColumn, 1, kNameLabelString, true);
  for (std::size_t i = 0; i < contents.labelledNumbers.size(); ++i) {
    appendStringCell(out, static_cast<char>(kFirstNumberColumn + i), 1,
                     kFirstLabelString + static_cast<int>(i), true);
  }
  out.append("</row>");
  appendRowStart(out, 2);
  appendStringCell(out, kNameColumn, 2, kNameString, false);
  out.mark();
  int infinityString = kFixedStrings;
  for (std::size_t i = 0; i < contents.labelledNumbers.size(); ++i) {
    appendLabelledNumberCell(out, static_cast<char>(kFirstNumberColumn + i), 2,
                             contents.labelledNumbers[i].value, infinityString);
  }
  out.mark();
  out.append("</row></sheetData>");
  out.append(kPageMargins);
  out.append("</worksheet>");
}

void appendSharedStrings(const WorkbookContents& contents, PartText& out) {
  int count = kFixedStrings;
  for (const LabelledNumber& number : contents.labelledNumbers) {
    if (!std::isfinite(number.value)) ++count;
  }
  out.append(kSharedStringsHead);
  out.mark();
  out.appendInt(count);
  out.append("\" uniqueCount=\"");
  out.appendInt(count);
  out.mark();
  out.append("\">");
  for (std::string_view text : kSeriesHeader) appendSharedString(out, text);
  appendSharedString(out, kNameLabel);
  for (const LabelledNumber& number : contents.labelledNumbers) {
    appendSharedString(out, number.label);
  }
  out.mark();
  appendSharedString(out, contents.title);
  for (const LabelledNumber& number : contents.labelledNumbers) {
    if (!std::isfinite(number.value)) appendSharedString(out, infinityText(number.value));
  }
  out.mark();
  out.append("</sst>");
}

void appendChart(const WorkbookContents& contents, PartText& out) {
  out.append(kChartHead);
  out.mark();
  appendXmlText(contents.title, out);
  out.mark();
  out.append(kChartTitleTail);
  for (int k = 0; k < 3; ++k) {
    const char column = static_cast<char>('B' + k);
    out.append("<c:ser><c:idx val=\"");
    out.appendInt(k);
    out.append("\"/><c:order val=\"");
    out.appendInt(k);
    out.append("\"/><c:tx><c:strRef><c:f>series!$");
    out.append(column);
    out.append("$1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>");
    out.append(kSeriesHeader[k + 1]);
    out.append("</c:v></c:pt></c:strCache></c:strRef></c:tx>");
    out.append(kSeriesLines[k]);
    out.append("<c:marker><c:symbol val=\"none\"/></c:marker>");
    out.append("<c:xVal><c:numRef><c:f>series!$A$2:$A$61</c:f>");
    appendNumberCache(out, contents, 0);
    out.append("</c:numRef></c:xVal><c:yVal><c:numRef><c:f>series!$");
    out.append(column);
    out.append("$2:$");
    out.append(column);
    out.append("$61</c:f>");
    appendNumberCache(out, contents, k + 1);
    // Straight from point to point: a curve through them would show values that are not there.
    out.append("</c:numRef></c:yVal><c:smooth val=\"0\"/></c:ser>");
  }
  out.append(kChartTail);
}

const std::array<WorkbookPart, 15> kWorkbookParts = {{
    {"[Content_Types].xml", kContentTypes, nullptr},
    {"_rels/.rels", kPackageRelationships, nullptr},
    {"docProps/app.xml", kApplicationProperties, nullptr},
    {"docProps/core.xml", kCoreProperties, nullptr},
    {"xl/workbook.xml", kWorkbook, nullptr},
    {"xl/_rels/workbook.xml.rels", kWorkbookRelationships, nullptr},
    {"xl/worksheets/sheet1.xml", {}, appendTableSheet},
    {"xl/worksheets/sheet2.xml", {}, appendDataSetSheet},
    {"xl/worksheets/sheet3.xml", {}, appendSeriesSheet},
    {"xl/worksheets/_rels/sheet3.xml.rels", kSeriesSheetRelationships, nullptr},
    {"xl/drawings/drawing1.xml", kDrawing, nullptr},
    {"xl/drawings/_rels/drawing1.xml.rels", kDrawingRelationships, nullptr},
    {"xl/charts/chart1.xml", {}, appendChart},
    {"xl/sharedStrings.xml", {}, appendSharedStrings},
    {"xl/styles.xml", kStyles, nullptr},
}};

}  // namespace ari2xls
