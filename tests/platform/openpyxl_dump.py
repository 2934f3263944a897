"""Prints what openpyxl reads from one workbook as JSON, for comparison with our reader.

{"sheets": [{"name": ..., "cells": [[row, column, kind, value], ...]}]} with 0-based row and
column, kind one of int, float, str, bool, error, serial (dates, times and durations turned back
into serial numbers), or {"error": text} when openpyxl cannot open the workbook.
"""
import datetime
import json
import sys
import warnings

import openpyxl
from openpyxl.utils.datetime import to_excel


def cell_entry(cell, epoch):
    value = cell.value
    if cell.data_type == "e":
        return "error", value
    if isinstance(value, bool):
        return "bool", value
    if isinstance(value, int):
        return "int", value
    if isinstance(value, float):
        return "float", value
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        return "serial", float(to_excel(value, epoch))
    return "str", str(value)


def main(path):
    warnings.simplefilter("ignore")
    try:
        workbook = openpyxl.load_workbook(path, data_only=True)
    except Exception as error:  # any refusal counts; the test only needs to know it failed
        print(json.dumps({"error": repr(error)}))
        return
    sheets = []
    for sheet in workbook.worksheets:
        cells = []
        # The stored cells only: iter_rows would walk a stated dimension of a million rows.
        for (row, column), cell in sorted(sheet._cells.items()):
            if cell.value is None:
                continue
            kind, value = cell_entry(cell, workbook.epoch)
            cells.append([row - 1, column - 1, kind, value])
        sheets.append({"name": sheet.title, "cells": cells})
    print(json.dumps({"sheets": sheets}))


if __name__ == "__main__":
    main(sys.argv[1])
