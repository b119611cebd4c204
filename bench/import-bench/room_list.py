"""Writes the room list of import-bench: ROWS rooms on sites, buildings and
floors with 20 floor coverings, 5 deployment plans and 30 cleaning groups,
as OUT.xlsx (openpyxl) and OUT.csv.

Usage: room_list.py OUT ROWS
"""
import csv
import sys

import openpyxl

HEADER = ["Standort", "Gebäude", "Stockwerk", "Raum (Nummer)", "Raum", "Fläche", "Bodenbelag",
          "Intervall/Dispositionsplan", "Reinigungsgruppe"]
PLANS = ["Täglich", "Wöchentlich", "Monatlich", "2x wöchentlich", "Jährlich"]


def rows(count):
    for i in range(count):
        site = i // 5000
        building = i // 500
        floor = i // 50
        yield [f"Standort {site + 1}", f"Gebäude {building + 1}", f"Stock {floor % 10}", f"{floor}.{i % 50:02d}",
               f"Raum {i + 1}", round(5 + (i % 97) * 1.25, 2), f"Belag {i % 20 + 1}", PLANS[i % 5],
               f"Gruppe {i % 30 + 1}"]


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Räume")
    ws.append(HEADER)
    for r in rows(count):
        ws.append(r)
    wb.save(out + ".xlsx")
    with open(out + ".csv", "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, delimiter=",", lineterminator="\r\n")
        w.writerow(HEADER)
        for r in rows(count):
            w.writerow(r)


if __name__ == "__main__":
    main()
