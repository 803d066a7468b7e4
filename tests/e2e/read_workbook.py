#!/usr/bin/python3
"""Prints what a workbook holds, as one reading program reads it:

    read_workbook.py [openpyxl|pandas|pandas-series|gnumeric|ods] WORKBOOK

Each sheet's rows as comma-separated values (empty cells empty, trailing empty cells left out),
then each chart of each sheet with its kind, its series (name, x or category values and y values
as their ranges) and its titles, as far as the program tells them: openpyxl (the default) tells
all, the sheet the workbook opens on, the rows a sheet keeps in view and the series' markers;
pandas only the cells; gnumeric's ssconvert the cells, the rows kept in view and the chart.
pandas-series tells the columns pandas makes of sheet `series` with its first row the header,
their types and the count of rows. ods reads the charts of a workbook LibreOffice Calc has saved
in its own format (WORKBOOK is then that file)."""

import csv
import gzip
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile


def row_text(values):
    """One row: numbers without a fraction as integers, the trailing empty cells left out."""
    cells = []
    for v in values:
        if v is None or (isinstance(v, float) and v != v):
            cells.append("")
        elif isinstance(v, float) and v.is_integer():
            cells.append(str(int(v)))
        else:
            cells.append(str(v))
    while cells and cells[-1] == "":
        cells.pop()
    return ",".join(cells)


def text_of(title):
    """The text of a chart or axis title: its cell reference, or its words."""
    if title is None or title.tx is None:
        return ""
    if title.tx.strRef is not None:
        return "=" + title.tx.strRef.f
    runs = [r.t for p in title.tx.rich.p for r in (p.r or [])]
    return "".join(runs)


def ref_of(data):
    """The range of a series' categories or values."""
    if data is None:
        return ""
    ref = data.numRef if data.numRef is not None else data.strRef
    return ref.f if ref is not None else ""


def marker_of(series):
    """The symbol of a series' markers, or `auto` where the series leaves it to the reader
    (openpyxl reads the symbol `none` as None)."""
    if series.marker is None:
        return "auto"
    return series.marker.symbol or "none"


def bounds_of(low, high):
    """The bounds an axis is fixed to, after a blank, or nothing where it takes them from the
    values."""
    if low is None and high is None:
        return ""
    return " %s-%s" % (row_text([low]), row_text([high]))


def read_openpyxl(path):
    import openpyxl

    book = openpyxl.load_workbook(path)
    print("active " + book.active.title)
    for sheet in book.worksheets:
        print("sheet " + sheet.title)
        if sheet.freeze_panes is not None:
            print("frozen above " + sheet.freeze_panes)
        for row in sheet.iter_rows(values_only=True):
            print(row_text(row))
        for chart in sheet._charts:
            print("chart %s %d series" % (chart.tagname, len(chart.series)))
            xy = chart.tagname == "scatterChart"
            for series in chart.series:
                print("series %s %s %s" % (series.tx.strRef.f,
                                           ref_of(series.xVal if xy else series.cat),
                                           ref_of(series.yVal if xy else series.val)))
                print("  markers %s, smooth %s" % (marker_of(series), bool(series.smooth)))
            print("title " + text_of(chart.title))
            for word, axis in (("x", chart.x_axis), ("y", chart.y_axis)):
                print("%s axis %s%s" % (word, text_of(axis.title),
                                        bounds_of(axis.scaling.min, axis.scaling.max)))
            print("axes %s %s" % (chart.x_axis.tagname, chart.y_axis.tagname))
            places = {"b": "bottom", "t": "top", "l": "left", "r": "right", "tr": "top-end"}
            print("legend " + ("none" if chart.legend is None
                               else places.get(chart.legend.position, chart.legend.position)))


def read_pandas(path):
    import pandas

    sheets = pandas.read_excel(path, sheet_name=None, header=None)
    for name, frame in sheets.items():
        print("sheet " + name)
        for row in frame.itertuples(index=False):
            print(row_text(row))


def read_pandas_series(path):
    import pandas

    frame = pandas.read_excel(path, sheet_name="series")
    print("columns " + "|".join(str(c) for c in frame.columns))
    print("types " + ",".join(str(t) for t in frame.dtypes))
    print("rows %d" % len(frame))


# The parts of gnumeric's own file that hold a chart.
GNM = "{http://www.gnumeric.org/v10.dtd}"


def unquoted(text):
    """A constant of gnumeric's chart data without its quotation marks."""
    return text[1:-1] if len(text) >= 2 and text[0] == text[-1] == '"' else "=" + text


def read_gnumeric(path):
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["ssconvert", "-S", path, os.path.join(work, "sheet-%s.csv")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["ssconvert", path, os.path.join(work, "book.gnumeric")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with gzip.open(os.path.join(work, "book.gnumeric")) as f:
            book = ElementTree.parse(f).getroot()
        for sheet in book.iter(GNM + "Sheet"):
            name = sheet.find(GNM + "Name").text
            print("sheet " + name)
            freeze = sheet.find(GNM + "SheetLayout/" + GNM + "FreezePanes")
            if freeze is not None:
                print("frozen above " + freeze.get("UnfrozenTopLeft"))
            with open(os.path.join(work, "sheet-%s.csv" % name), newline="") as f:
                for row in csv.reader(f):
                    print(row_text(row))
            for graph in sheet.iter("GogObject"):
                if graph.get("type") != "GogGraph":
                    continue
                plots = [p for p in graph.iter("GogObject") if p.get("role") == "Plot"]
                for plot in plots:
                    series = [s for s in plot.iter("GogObject") if s.get("role") == "Series"]
                    kinds = {"GogLinePlot": "lineChart", "GogXYPlot": "scatterChart"}
                    kind = kinds.get(plot.get("type"), plot.get("type"))
                    print("chart %s %d series" % (kind, len(series)))
                    for s in series:
                        dims = {d.get("id"): d.text for d in s.iter("dimension")}
                        print("series %s %s %s" % (dims.get("-1"), dims.get("0"), dims.get("1")))
                        marker = s.find("property[@name='style']/marker")
                        shape = "auto" if marker is None else marker.get("shape")
                        curve = s.find("property[@name='interpolation']")
                        smooth = curve is not None and curve.text != "linear"
                        print("  markers %s, smooth %s" % (shape, smooth))

                def label(role, parent=graph):
                    for obj in parent.iter("GogObject"):
                        if obj.get("role") == role:
                            dim = obj.find("data/dimension")
                            return "" if dim is None else unquoted(dim.text)
                    return ""

                print("title " + label("Title"))
                for axis, word in (("X-Axis", "x"), ("Y-Axis", "y")):
                    found = [a for a in graph.iter("GogObject") if a.get("role") == axis]
                    if not found:
                        print("%s axis" % word)
                        continue
                    # The bounds are the axis' own data: 0 the lowest, 1 the highest.
                    dims = {d.get("id"): d.text for d in found[0].findall("data/dimension")}
                    print("%s axis %s%s" % (word, label("Label", found[0]),
                                            bounds_of(dims.get("0"), dims.get("1"))))
                legends = [o for o in graph.iter("GogObject") if o.get("role") == "Legend"]
                place = None if not legends else legends[0].find("property[@name='compass']")
                print("legend " + ("none" if not legends else
                                   "right" if place is None else place.text))


# The name spaces of LibreOffice's own format that hold a chart.
ODF = {
    "chart": "urn:oasis:names:tc:opendocument:xmlns:chart:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}


def odf(name):
    """An attribute or element name of LibreOffice's format in ElementTree's form."""
    space, local = name.split(":")
    return "{%s}%s" % (ODF[space], local)


def workbook_range(address):
    """A LibreOffice cell address (`series.A2:series.A61`, `series.B1:series.B1`) as a workbook
    writes it (`series!$A$2:$A$61`, `series!$B$1`)."""
    cells = []
    for part in address.split(":"):
        sheet, _, cell = part.rpartition(".")
        column = cell.rstrip("0123456789")
        cells.append((sheet, "$%s$%s" % (column, cell[len(column):])))
    text = cells[0][0] + "!" + cells[0][1]
    if len(cells) > 1 and cells[1][1] != cells[0][1]:
        text += ":" + cells[1][1]
    return text


def read_ods(path):
    with zipfile.ZipFile(path) as book:
        objects = sorted(n for n in book.namelist()
                         if n.startswith("Object ") and n.endswith("/content.xml"))
        for name in objects:
            root = ElementTree.fromstring(book.read(name))
            styles = {s.get(odf("style:name")): s.find(odf("style:chart-properties"))
                      for s in root.iter(odf("style:style"))}

            def prop(element, attribute):
                chart_properties = styles.get(element.get(odf("chart:style-name")))
                return None if chart_properties is None else chart_properties.get(odf(attribute))

            def words(element):
                if element is None:
                    return ""
                return "".join("".join(p.itertext()) for p in element.iter(odf("text:p")))

            chart = root.find(".//" + odf("chart:chart"))
            kind = chart.get(odf("chart:class")).split(":")[-1]
            kind = {"scatter": "scatterChart", "line": "lineChart"}.get(kind, kind)
            plot = chart.find(odf("chart:plot-area"))
            series = plot.findall(odf("chart:series"))
            print("chart %s %d series" % (kind, len(series)))
            # A series without x values of its own shares those of the series before it.
            domain = ""
            for s in series:
                own = s.find(odf("chart:domain"))
                if own is not None:
                    domain = workbook_range(own.get(odf("table:cell-range-address")))
                print("series %s %s %s" % (workbook_range(s.get(odf("chart:label-cell-address"))),
                                           domain,
                                           workbook_range(s.get(odf("chart:values-cell-range-address")))))
                curve = prop(plot, "chart:interpolation")
                print("  markers %s, smooth %s" % (prop(s, "chart:symbol-type") or "auto",
                                                   curve not in (None, "none")))
            print("title " + words(chart.find(odf("chart:title"))))
            for axis in plot.findall(odf("chart:axis")):
                print("%s axis %s%s" % (axis.get(odf("chart:dimension")),
                                        words(axis.find(odf("chart:title"))),
                                        bounds_of(prop(axis, "chart:minimum"),
                                                  prop(axis, "chart:maximum"))))
            legend = chart.find(odf("chart:legend"))
            print("legend " + ("none" if legend is None
                               else legend.get(odf("chart:legend-position"))))


def main(args):
    reader = args[0] if len(args) > 1 else "openpyxl"
    readers = {"openpyxl": read_openpyxl, "pandas": read_pandas,
               "pandas-series": read_pandas_series, "gnumeric": read_gnumeric, "ods": read_ods}
    readers[reader](args[-1])


if __name__ == "__main__":
    main(sys.argv[1:])
