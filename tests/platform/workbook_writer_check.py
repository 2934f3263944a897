"""Reads a workbook written by the writer test with openpyxl and prints what it finds as JSON."""
import json
import sys

import openpyxl


def colour(fill):
    if fill is None or fill.fill_type != "solid":
        return None
    return fill.fgColor.rgb[-6:]


book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": book.sheetnames, "cells": {}}
for sheet in book.worksheets:
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None and not cell.has_style:
                continue
            cells[cell.coordinate] = {
                "value": cell.value,
                "type": cell.data_type,
                "bold": bool(cell.font.b),
                "font": cell.font.name,
                "size": cell.font.sz,
                "fill": colour(cell.fill),
                "border": cell.border.left.style,
                "all_borders": [cell.border.left.style, cell.border.right.style, cell.border.top.style,
                                cell.border.bottom.style],
                "align": cell.alignment.horizontal,
                "valign": cell.alignment.vertical,
                "number_format": cell.number_format,
            }
    out["cells"][sheet.title] = cells
    out.setdefault("widths", {})[sheet.title] = {k: v.width for k, v in sheet.column_dimensions.items() if v.width}
    out.setdefault("heights", {})[sheet.title] = {k: v.height for k, v in sheet.row_dimensions.items() if v.height}
    out.setdefault("freeze", {})[sheet.title] = sheet.freeze_panes
print(json.dumps(out, ensure_ascii=False))
