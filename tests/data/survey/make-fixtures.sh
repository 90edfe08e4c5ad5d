#!/usr/bin/env bash
# Makes the survey files the tests read as users' programs make them: an XLSX and an
# ODS written by LibreOffice (soffice --headless --convert-to) from points.csv, with a
# second sheet in the ODS; a GBK CSV as Chinese Excel saves one; a CASS list.
# Needs libreoffice-calc (apt-get install libreoffice-calc-nogui) and iconv.
# Usage: tests/data/survey/make-fixtures.sh
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The points: CGCS2000, 3-degree zone 40; the fourth row is no number, the fifth has its
# X and Y swapped, the sixth lies outside its zone.
cat > points.csv <<'CSV'
点号,X,Y,H,编码
K1,3677506.000,40539189.000,12.5,JD
K2,"3,678,624",40538402,13.25,
K3,3679000.5,40540000.25,,SD
K4,三六七,40540000,1,
K5,40541000,3680000,2,
K6,3677506,40700000,3,JD
CSV
# Comma-separated, double quotes, UTF-8 (character set 76).
soffice --headless --infilter=CSV:44,34,76 --convert-to xlsx --outdir "$work" points.csv >/dev/null
cp "$work/points.xlsx" points.xlsx

# An ODS with two sheets: the points, and a sheet of notes before them.
cat > "$work/two-sheets.fods" <<'FODS'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet>
  <table:table table:name="说明">
   <table:table-row><table:table-cell office:value-type="string"><text:p>测区说明</text:p></table:table-cell></table:table-row>
  </table:table>
  <table:table table:name="坐标">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>点名</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>经度</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>纬度</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>G1</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="120.420400481"><text:p>120.420400481</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="33.222522558"><text:p>33.222522558</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>G2</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>121°30′00″</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="31.25" table:formula="of:=31+0.25"><text:p>31.25</text:p></table:table-cell>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
FODS
soffice --headless --convert-to ods --outdir "$work" "$work/two-sheets.fods" >/dev/null
cp "$work/two-sheets.ods" two-sheets.ods

# A title merged across the columns above the header, and a header cell merged over
# X and Y, as survey result sheets are laid out.
cat > "$work/merged.fods" <<'FODS'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet>
  <table:table table:name="成果表">
   <table:table-row>
    <table:table-cell table:number-columns-spanned="4" office:value-type="string"><text:p>控制点成果表</text:p></table:table-cell>
    <table:covered-table-cell table:number-columns-repeated="3"/>
   </table:table-row>
   <table:table-row>
    <table:table-cell table:number-rows-spanned="2" office:value-type="string"><text:p>点号</text:p></table:table-cell>
    <table:table-cell table:number-columns-spanned="2" office:value-type="string"><text:p>坐标</text:p></table:table-cell>
    <table:covered-table-cell/>
    <table:table-cell table:number-rows-spanned="2" office:value-type="string"><text:p>高程</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:covered-table-cell/>
    <table:table-cell office:value-type="string"><text:p>X</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Y</text:p></table:table-cell>
    <table:covered-table-cell/>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>M1</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="3677506"><text:p>3677506</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="40539189"><text:p>40539189</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="12.5"><text:p>12.5</text:p></table:table-cell>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
FODS
soffice --headless --convert-to xlsx --outdir "$work" "$work/merged.fods" >/dev/null
cp "$work/merged.xlsx" merged.xlsx

# GBK, tab-separated, no header: what a Chinese Excel's "text" export holds.
printf '测点一\t3677506\t40539189\t12.5\r\n测点二\t3678624\t40538402\t13\r\n' | iconv -f UTF-8 -t GBK > gbk-no-header.txt

# CASS: 点号,编码,Y,X,H with Y east and X north.
printf 'C1,JD,40539189.000,3677506.000,12.5\r\nC2,,40538402.000,3678624.000,13\r\n' > cass.dat

# The headers Chinese tables use, Y before X, units in brackets, heights with fractions a
# binary double cannot hold (9.87), and a footnote under the table: as LibreOffice saves
# them in the old Excel format, as XLSX and as ODS, and as a GBK CSV with the other
# common pair of names.
cat > headers.csv <<'CSV'
点号,Y坐标,X坐标,高程(m),编码
A1,40539188.965,3677506.125,9.87,JD
A2,40538402.5,3678624.25,13.25,
A3,40540000,3679000.5,0.1,SD
注：坐标系为CGCS2000，3度带,,,,
CSV
soffice --headless --infilter=CSV:44,34,76 --convert-to 'xls:MS Excel 97' --outdir "$work" headers.csv >/dev/null
soffice --headless --infilter=CSV:44,34,76 --convert-to xlsx --outdir "$work" headers.csv >/dev/null
soffice --headless --infilter=CSV:44,34,76 --convert-to ods --outdir "$work" headers.csv >/dev/null
cp "$work/headers.xls" "$work/headers.xlsx" "$work/headers.ods" .
printf '点名,纵坐标X,横坐标Y,高程\r\nB1,3677506.125,40539188.965,9.87\r\nB2,3678624.25,40538402.5,13.25\r\n' | iconv -f UTF-8 -t GBK > headers-gbk.csv
