#!/usr/bin/python3
"""Prints what a workbook holds, as one reading program reads it:

    read_workbook.py [openpyxl|pandas|gnumeric] WORKBOOK

Each sheet's rows as comma-separated values (empty cells empty, trailing empty cells left out),
then each chart of each sheet with its kind, its series (name, categories and values as their
ranges) and its titles, as far as the program tells them: openpyxl (the default) tells all and
the sheet the workbook opens on; pandas only the cells; gnumeric's ssconvert the cells and the
chart."""

import csv
import gzip
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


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


def read_openpyxl(path):
    import openpyxl

    book = openpyxl.load_workbook(path)
    print("active " + book.active.title)
    for sheet in book.worksheets:
        print("sheet " + sheet.title)
        for row in sheet.iter_rows(values_only=True):
            print(row_text(row))
        for chart in sheet._charts:
            print("chart %s %d series" % (chart.tagname, len(chart.series)))
            for series in chart.series:
                print("series %s %s %s" % (series.tx.strRef.f, ref_of(series.cat),
                                           ref_of(series.val)))
            print("title " + text_of(chart.title))
            print("x axis " + text_of(chart.x_axis.title))
            print("y axis " + text_of(chart.y_axis.title))


def read_pandas(path):
    import pandas

    sheets = pandas.read_excel(path, sheet_name=None, header=None)
    for name, frame in sheets.items():
        print("sheet " + name)
        for row in frame.itertuples(index=False):
            print(row_text(row))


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
            with open(os.path.join(work, "sheet-%s.csv" % name), newline="") as f:
                for row in csv.reader(f):
                    print(row_text(row))
            for graph in sheet.iter("GogObject"):
                if graph.get("type") != "GogGraph":
                    continue
                plots = [p for p in graph.iter("GogObject") if p.get("role") == "Plot"]
                for plot in plots:
                    series = [s for s in plot.iter("GogObject") if s.get("role") == "Series"]
                    kind = {"GogLinePlot": "lineChart"}.get(plot.get("type"), plot.get("type"))
                    print("chart %s %d series" % (kind, len(series)))
                    for s in series:
                        dims = {d.get("id"): d.text for d in s.iter("dimension")}
                        print("series %s %s %s" % (dims.get("-1"), dims.get("0"), dims.get("1")))

                def label(role, parent=graph):
                    for obj in parent.iter("GogObject"):
                        if obj.get("role") == role:
                            dim = obj.find("data/dimension")
                            return "" if dim is None else unquoted(dim.text)
                    return ""

                print("title " + label("Title"))
                for axis, word in (("X-Axis", "x"), ("Y-Axis", "y")):
                    found = [a for a in graph.iter("GogObject") if a.get("role") == axis]
                    print("%s axis %s" % (word, label("Label", found[0]) if found else ""))


def main(args):
    reader = args[0] if len(args) > 1 else "openpyxl"
    {"openpyxl": read_openpyxl, "pandas": read_pandas, "gnumeric": read_gnumeric}[reader](args[-1])


if __name__ == "__main__":
    main(sys.argv[1:])
