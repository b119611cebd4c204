"""The quote workbook of export-bench --quote written by openpyxl in
write-only mode: the same sheets, cells and styles from the same SQL,
read with Python's sqlite3 module.

openpyxl_export.py DATABASE CONTRACT OUT.xlsx
"""
import sqlite3
import sys

from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Alignment, Font

db, vid, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
con = sqlite3.connect(db)
wb = Workbook(write_only=True)
M2 = '#,##0.00" m²"'
M2H = '#,##0.00" m²/h"'
FONTS = {False: Font(size=8), True: Font(size=8, bold=True)}
ALIGN = {a: Alignment(horizontal=a) for a in ('left', 'right', 'center')}
ROTATED = Alignment(horizontal='center', textRotation=90)
nr, *rest = con.execute('SELECT ObjektVertragNr, Belagstyp1, Belagstyp2, Belagstyp3, Belagstyp4, Belagstyp5, '
                        'Dispogruppe1, Dispogruppe2, Dispogruppe3 FROM tObjektVertrag WHERE ObjektVertragID = ?',
                        (vid,)).fetchone()
types, dispo = rest[:5], rest[5:]


class Sheet:
    """Rows kept by index, written in order at the end (write-only mode
    appends rows)."""

    def __init__(self, name):
        self.ws = wb.create_sheet(name)
        self.name = name
        self.rows = {}
        self.bold = set()

    def put(self, row, col, value, align='left', fmt=None, rot=False):
        if value is None or value == '':
            return
        self.rows.setdefault(row, {})[col] = (value, align, '@' if isinstance(value, str) else fmt, rot)

    def header(self, row, names):
        self.bold.add(row)
        for i, n in enumerate(names):
            self.put(row, i, n)

    def close(self):
        self.put(0, 0, 'Kalkulation %s - %s' % (nr, self.name))
        last = max(self.rows) if self.rows else 0
        for r in range(last + 1):
            cells = self.rows.get(r, {})
            line = []
            for c in range(max(cells) + 1 if cells else 0):
                if c not in cells:
                    line.append(None)
                    continue
                value, align, fmt, rot = cells[c]
                cell = WriteOnlyCell(self.ws, value=value)
                cell.font = Font(size=10, bold=True) if r == 0 else FONTS[r in self.bold]
                cell.alignment = ROTATED if rot else ALIGN[align]
                if fmt:
                    cell.number_format = fmt
                line.append(cell)
            self.ws.append(line)


def raumbuch():
    s = Sheet('Raumbuch')
    heads = ['Bezeichnung', 'Nummer', 'Typ', 'Bodenbelag', 'Fläche', 'Reinigungsgruppe']
    n = 1 if not dispo[1] and not dispo[2] else 3
    heads += ['Disposition'] if n == 1 else ['Disposition ' + (d or '') for d in dispo]
    row = 2
    s.header(row, heads)
    kinds = {9: 'Standort', 10: 'Gebäude', 12: 'Stockwerk', 14: 'Raumgruppe', 15: 'Raum', 16: 'Aussenfläche'}
    for r in con.execute(
            'SELECT a.FkArt, a.Bezeichnung, a.Nr, b.obtBezeichnung, a.Flaeche, g.orgNr, d1.Code, d2.Code, d3.Code '
            'FROM tArbeitsposition a LEFT JOIN tObjektVertragBodenbelag b ON a.FkObjektVertragBodenbelag = b.obtID '
            'LEFT JOIN tObjektVertragReinigungsgruppe g ON a.FkObjektVertragReinigungsgruppe = g.orgID '
            'LEFT JOIN tObjektDispositionsplan d1 ON d1.ObjektDispositionsplanID = a.FkObjektDispositionsplan '
            'LEFT JOIN tObjektDispositionsplan d2 ON d2.ObjektDispositionsplanID = a.FkObjektDispositionsplan2 '
            'LEFT JOIN tObjektDispositionsplan d3 ON d3.ObjektDispositionsplanID = a.FkObjektDispositionsplan3 '
            'WHERE a.FkObjektvertrag = ? ORDER BY a.Position, a.ArbeitspositionID', (vid,)):
        art = r[0]
        row += 1
        if art in (0, 9, 10, 16):
            row += 1
            s.bold.add(row)
        elif art == 12:
            s.bold.add(row)
        s.put(row, 0, r[1])
        s.put(row, 1, r[2])
        s.put(row, 2, kinds.get(art))
        s.put(row, 3, r[3])
        s.put(row, 4, r[4], 'right', M2)
        s.put(row, 5, r[5], 'center')
        for i in range(n):
            s.put(row, 6 + i, r[6 + i], 'center')
    s.close()


def gruppen():
    s = Sheet('Reinigungsgruppe')
    cols = [k for k in range(5) if types[k]]
    row = 2
    s.header(row, ['Nummer', 'Bezeichnung', 'Kategorie'] + ['RL ' + types[k] for k in cols])
    prev = ''
    for r in con.execute('SELECT orgNr, orgBezeichnung, orgKategorie, orgRichtleistungBelag1, '
                         'orgRichtleistungBelag2, orgRichtleistungBelag3, orgRichtleistungBelag4, '
                         'orgRichtleistungBelag5 FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = ? '
                         'ORDER BY orgKategorie, orgNr, orgBezeichnung', (vid,)):
        row += 1
        kat = r[2] or ''
        if kat != prev:
            s.bold.add(row)
            s.put(row, 1, kat)
            row += 1
            prev = kat
        for i in range(3):
            s.put(row, i, r[i])
        for i, k in enumerate(cols):
            s.put(row, 3 + i, r[3 + k], 'right', M2H)
    s.close()


def activities(s, row, empty_step):
    rows = {}
    if empty_step:
        row += 1
    prev = None
    for olk, kat, olt, bez in con.execute(
            'SELECT olkID, olkBezeichnung, oltID, oltBezeichnung FROM tObjektVertragLVKategorie INNER JOIN '
            'tObjektVertragLVTaetigkeit ON oltFkKategorie = olkID WHERE olkFkObjektVertrag = ? '
            'ORDER BY olkSortierung, oltSortierung', (vid,)):
        row += 1
        if olk != prev:
            prev = olk
            row += 1
            s.bold.add(row)
            s.put(row, 0, kat)
            row += 1
        s.put(row, 0, bez)
        rows[olt] = row
    return rows


def leistungsverzeichnis():
    s = Sheet('Leistungsverzeichnis')
    s.header(2, ['Tätigkeit'])
    rows = activities(s, 2, True)
    cols = {}
    j = 0
    for org, onr, bez, used in con.execute(
            'SELECT orgID, orgNr, orgBezeichnung, orgBenutzt FROM tObjektVertragReinigungsgruppe '
            'WHERE orgFkObjektVertrag = ? ORDER BY orgNr, orgBezeichnung', (vid,)):
        if not used:
            continue
        j += 1
        s.put(2, j, onr, 'center')
        s.put(3, j, bez, 'center', rot=True)
        cols[org] = j
    for olt, org, dg, q, code in con.execute(
            'SELECT olvFkTaetigkeit, olvFkReinigungsgruppe, olvDispoGruppe, olvQualitaetsstandard, '
            'tObjektDispositionsplan.Code FROM tObjektVertragLV '
            'INNER JOIN tObjektVertragReinigungsgruppe ON olvFkReinigungsgruppe = orgID '
            'LEFT JOIN tObjektDispositionsplan ON olvFkObjektDispositionsplan = ObjektDispositionsplanID '
            'WHERE orgFkObjektVertrag = ?', (vid,)):
        if dg == 1 and q == 0 and olt in rows and org in cols:
            s.put(rows[olt], cols[org], code, 'center')
    s.close()


def taetigkeiten():
    s = Sheet('Tätigkeiten')
    s.header(2, ['Bezeichnung'])
    activities(s, 2, False)
    s.close()


def disposition():
    s = Sheet('Disposition')
    s.header(2, ['Code', 'Bezeichnung', 'Ausführungen/Woche', 'Ausführungen/Monat', 'Ausführungen/Jahr'])
    row = 2
    for r in con.execute('SELECT Code, Bezeichnung, ProWoche, ProMonat, ProJahr FROM tObjektDispositionsplan '
                         'WHERE FkObjektVertrag = ? ORDER BY Code', (vid,)):
        row += 1
        for i, v in enumerate(r):
            s.put(row, i, v)
    s.close()


def bodenbelaege():
    s = Sheet('Bodenbeläge')
    s.header(2, ['Bezeichnung', 'Code', 'Nummer', 'Typ', 'Typ Bezeichnung'])
    row = 2
    for r in con.execute('SELECT obtBezeichnung, obtKurz, obtNr, obtFkBelagstyp FROM tObjektVertragBodenbelag '
                         'WHERE obtFkObjektVertrag = ? ORDER BY obtBezeichnung', (vid,)):
        row += 1
        for i, v in enumerate(r):
            s.put(row, i, v)
        if r[3] in (1, 2, 3, 4, 5):
            s.put(row, 4, types[r[3] - 1])
    s.close()


for make in (raumbuch, gruppen, leistungsverzeichnis, taetigkeiten, disposition, bodenbelaege):
    make()
wb.save(out)
