#!/usr/bin/env python3
"""Writes a guest sheet as Excel saves one: ROWS guests under a header (序号, 姓名, 关系, 桌号, 电话,
到场日期), names and relations as shared texts, the date in a date style.
Usage: bench/make_guest_xlsx.py FILE ROWS"""
import sys
import zipfile

path, count = sys.argv[1], int(sys.argv[2])
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
relations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

surnames = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"
given = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华"
kinds = ["亲戚", "同学", "同事", "朋友", "邻居"]
header = ["序号", "姓名", "关系", "桌号", "电话", "到场日期"]
shared = header + kinds
names = []
for i in range(count):
    g = len(given)
    name = surnames[i % 20] + given[(i // 20) % g] + given[(i // (20 * g)) % g] + str(i // (20 * g * g) or "")
    names.append(name)
shared += names


def cell(ref, value, kind=None, style=None):
    attributes = f' r="{ref}"' + (f' s="{style}"' if style else "") + (f' t="{kind}"' if kind else "")
    return f"<c{attributes}><v>{value}</v></c>"


rows = ['<row r="1" spans="1:6">' + "".join(cell(f"{c}1", i, "s") for i, c in enumerate("ABCDEF")) + "</row>"]
for i in range(count):
    r = i + 2
    rows.append(f'<row r="{r}" spans="1:6">' + cell(f"A{r}", i + 1) +
                cell(f"B{r}", len(header) + len(kinds) + i, "s") +
                cell(f"C{r}", len(header) + i % len(kinds), "s") + cell(f"D{r}", 1 + i // 10) +
                cell(f"E{r}", 13800000000 + i) + cell(f"F{r}", 46143 + i % 3, style=1) + "</row>")
sheet = (head + f'<worksheet xmlns="{main}" xmlns:r="{relations}"><dimension ref="A1:F{count + 1}"/>'
         '<sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/>'
         "<sheetData>" + "".join(rows) + "</sheetData></worksheet>")
strings = (head + f'<sst xmlns="{main}" count="{len(header) + 2 * count}" uniqueCount="{len(shared)}">' +
           "".join(f"<si><t>{text}</t></si>" for text in shared) + "</sst>")
styles = (head + f'<styleSheet xmlns="{main}"><numFmts count="1"><numFmt numFmtId="176" '
          'formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts>'
          '<cellXfs count="2"><xf numFmtId="0" fontId="0"/><xf numFmtId="176" fontId="0" applyNumberFormat="1"/>'
          "</cellXfs></styleSheet>")
workbook = (head + f'<workbook xmlns="{main}" xmlns:r="{relations}"><workbookPr/><sheets>'
            '<sheet name="名单" sheetId="1" r:id="rId1"/></sheets></workbook>')
rels = (head + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{relations}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{relations}/sharedStrings" Target="sharedStrings.xml"/>'
        f'<Relationship Id="rId3" Type="{relations}/styles" Target="styles.xml"/></Relationships>')
types = (head + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="xml" ContentType="application/xml"/></Types>')
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as xlsx:
    for part, text in [("[Content_Types].xml", types), ("xl/workbook.xml", workbook),
                       ("xl/_rels/workbook.xml.rels", rels), ("xl/styles.xml", styles),
                       ("xl/sharedStrings.xml", strings), ("xl/worksheets/sheet1.xml", sheet)]:
        xlsx.writestr(part, text.encode("utf-8"))
