"""Dumps what openpyxl sees in a shipment workbook, as JSON, for the shipment workbook tests."""
import json
import sys

import openpyxl


def color(fill):
    if fill is None or fill.fill_type != "solid":
        return None
    rgb = fill.fgColor.rgb
    return rgb[-6:] if isinstance(rgb, str) else None


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None and not cell.has_style:
                continue
            side = cell.border.left
            cells[cell.coordinate] = {
                "value": cell.value,
                "type": cell.data_type,
                "number_format": cell.number_format,
                "fill": color(cell.fill),
                "font": [cell.font.name, cell.font.sz, bool(cell.font.b)],
                "align": [cell.alignment.horizontal, cell.alignment.vertical, bool(cell.alignment.wrap_text)],
                "border": [cell.border.left.style, cell.border.right.style, cell.border.top.style,
                           cell.border.bottom.style] if side is not None else None,
            }
    print(json.dumps({
        "sheets": book.sheetnames,
        "max_row": sheet.max_row,
        "max_column": sheet.max_column,
        "widths": {key: dim.width for key, dim in sheet.column_dimensions.items()},
        "heights": {str(key): dim.height for key, dim in sheet.row_dimensions.items() if dim.height},
        "freeze": sheet.freeze_panes,
        "merged": len(sheet.merged_cells.ranges),
        "cells": cells,
    }, ensure_ascii=False))


main(sys.argv[1])
