#!/usr/bin/python3
"""Prints what a workbook holds, as openpyxl reads it: each sheet's rows as comma-separated
values (empty cells empty, trailing empty cells left out), then each chart of each sheet with
its kind, its series (name, categories and values as their ranges) and its titles."""

import sys

import openpyxl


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


def main(path):
    book = openpyxl.load_workbook(path)
    print("active " + book.active.title)
    for sheet in book.worksheets:
        print("sheet " + sheet.title)
        for row in sheet.iter_rows(values_only=True):
            cells = ["" if v is None else str(v) for v in row]
            while cells and cells[-1] == "":
                cells.pop()
            print(",".join(cells))
        for chart in sheet._charts:
            print("chart %s %d series" % (chart.tagname, len(chart.series)))
            for series in chart.series:
                print("series %s %s %s" % (series.tx.strRef.f, ref_of(series.cat),
                                           ref_of(series.val)))
            print("title " + text_of(chart.title))
            print("x axis " + text_of(chart.x_axis.title))
            print("y axis " + text_of(chart.y_axis.title))


if __name__ == "__main__":
    main(sys.argv[1])
