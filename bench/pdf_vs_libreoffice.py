#!/usr/bin/env python3
"""Printing 1,000 receipts of ten lines into one PDF, against LibreOffice
writing the equivalent document to PDF: as many receipts of the same shape,
one page each (title, header fields, a ruled table of ten lines, total and the
amount in capitals), as a spreadsheet that LibreOffice Calc prints.

    python3 bench/pdf_vs_libreoffice.py [--build build] [--runs 3]

Ours is the whole command as a user runs it: veltrim-cli print over a data
folder holding the receipts (process start, database, layout and PDF; voided
receipts are not printed, so about 940 pages). Needs
soffice (LibreOffice) and pdfinfo; without soffice only our side runs.
"""
import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TITLE = "示例商贸有限公司收据"


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


def pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
    return int(next(line.split()[1] for line in out.splitlines() if line.startswith("Pages:")))


def cell(text, style="ce1", number=None):
    if number is not None:
        return ('<table:table-cell table:style-name="%s" office:value-type="float" office:value="%s">'
                "<text:p>%s</text:p></table:table-cell>" % (style, number, text))
    return '<table:table-cell table:style-name="%s" office:value-type="string"><text:p>%s</text:p></table:table-cell>' \
        % (style, text)


def spreadsheet_document(receipts):
    """The receipts as one flat OpenDocument spreadsheet, a page per receipt
    (Calc is the LibreOffice part that the setup installs)."""
    head = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
            'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            "<office:automatic-styles>"
            '<style:style style:name="co1" style:family="table-column">'
            '<style:table-column-properties style:column-width="22mm"/></style:style>'
            '<style:style style:name="ro1" style:family="table-row">'
            '<style:table-row-properties fo:break-before="auto"/></style:style>'
            '<style:style style:name="ro2" style:family="table-row">'
            '<style:table-row-properties fo:break-before="page"/></style:style>'
            '<style:style style:name="ce1" style:family="table-cell"/>'
            '<style:style style:name="ce2" style:family="table-cell">'
            '<style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>'
            '<style:style style:name="ce3" style:family="table-cell">'
            '<style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>'
            "</office:automatic-styles><office:body><office:spreadsheet>"
            '<table:table table:name="收据"><table:table-column table:style-name="co1" '
            'table:number-columns-repeated="7"/>')
    rows = []
    for n in range(1, receipts + 1):
        rows.append('<table:table-row table:style-name="%s">%s</table:table-row>'
                    % ("ro1" if n == 1 else "ro2", cell(TITLE, "ce3")))
        rows.append('<table:table-row table:style-name="ro1">%s%s%s</table:table-row>'
                    % (cell("单据编号：SK%08d" % n), cell("收款日期：2024-03-15"), cell("客户名称：客户%d" % n)))
        rows.append('<table:table-row table:style-name="ro1">%s</table:table-row>'
                    % "".join(cell(h, "ce2") for h in ("编号", "名称", "规格型号", "单位", "数量", "单价", "金额")))
        total = 0.0
        for i in range(10):
            qty, price = i + 1, 9.9 + i
            total += qty * price
            rows.append('<table:table-row table:style-name="ro1">%s</table:table-row>'
                        % "".join([cell("CP%06d" % i, "ce2"), cell("产品%d" % i, "ce2"), cell("规格A", "ce2"),
                                   cell("个", "ce2"), cell(str(qty), "ce2", qty),
                                   cell("%.2f" % price, "ce2", "%.2f" % price),
                                   cell("%.2f" % (qty * price), "ce2", "%.2f" % (qty * price))]))
        rows.append('<table:table-row table:style-name="ro1">%s%s</table:table-row>'
                    % (cell("合计：%.2f" % total), cell("大写人民币：伍佰伍拾元整")))
    return head + "".join(rows) + "</table:table></office:spreadsheet></office:body></office:document>"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="veltrim-pdf-")
    try:
        data = os.path.join(work, "data")
        subprocess.run([os.path.join(build, "tools", "fill_bench_database"), data, "1000", "10", "1000", "100"],
                       check=True)
        for folder in ("Print", "Print_bak"):
            shutil.copytree(os.path.join(build, "bin", folder), os.path.join(data, folder))
        today = datetime.date.today()
        pdf = os.path.join(work, "ours.pdf")
        ours_command = [os.path.join(build, "bin", "veltrim-cli"), "--data-dir", data, "print",
                        "--from", (today - datetime.timedelta(days=5 * 366)).isoformat(), "--to", today.isoformat(),
                        "--style", "标准收据(有明细)", "--pdf", pdf]
        ours = [timed(ours_command) for _ in range(args.runs)]
        print("veltrim-cli print: %d pages, median %.2f s %s" % (pages(pdf), statistics.median(ours),
                                                                 ["%.2f" % t for t in ours]))
        soffice = shutil.which("soffice")
        if not soffice:
            print("soffice not installed: LibreOffice not measured")
            return 0
        sheet = os.path.join(work, "receipts.fods")
        with open(sheet, "w", encoding="utf-8") as f:
            f.write(spreadsheet_document(pages(pdf)))
        profile = "file://" + os.path.join(work, "lo-profile")
        lo_command = [soffice, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                      "--outdir", work, sheet]
        timed(lo_command)  # the first start sets up the profile
        lo = [timed(lo_command) for _ in range(args.runs)]
        print("LibreOffice headless: %d pages, median %.2f s %s" % (pages(os.path.join(work, "receipts.pdf")),
                                                                    statistics.median(lo), ["%.2f" % t for t in lo]))
        print("LibreOffice / ours: %.1f" % (statistics.median(lo) / statistics.median(ours)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
