#!/usr/bin/python3
# Makes other_program.xls, an Excel 97-2003 workbook written by another
# program than ours (LibreOffice), with formulas and their cached results,
# dates, booleans and an error value. Needs python3-openpyxl and
# libreoffice-calc-nogui:
#   python3 make_other_program.py && soffice --headless --convert-to 'xls:MS Excel 97' other_program.xlsx
#   rm other_program.xlsx
import datetime

import openpyxl

book = openpyxl.Workbook()
goods = book.active
goods.title = "商品"
goods.append(["编号", "名称", "单价", "数量", "金额", "日期", "启用", "备注"])
goods.append(["A001", "钢笔", 12.5, 3, "=C2*D2", datetime.date(2024, 2, 29), True, '=B2&"（蓝）"'])
goods.append(["A002", "铅笔", 0.8, 10, "=C3*D3", datetime.datetime(2024, 3, 1, 8, 30), False, None])
goods.append([1001, "橡皮", 1, 2, 3, None, None, "=1/0"])
goods["F2"].number_format = "yyyy-mm-dd"
goods["F3"].number_format = "yyyy-mm-dd hh:mm"
notes = book.create_sheet("说明")
notes["A1"] = "说明"
notes["A2"] = "第一行\n第二行"
book.save("other_program.xlsx")
