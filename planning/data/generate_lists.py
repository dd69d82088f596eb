#!/usr/bin/env python3
"""Writes the two coordinate-system list files of Dorv from the tables below.

The numbers are those of libGeoDll32.so (platform/geodll/CoordSystemTable.cpp);
the areas must match that table, which the geodll tests check. The files are
UTF-16LE with a byte-order mark and CR LF line ends. Run from this folder:

    python3 generate_lists.py

The program's default block (continent 7, country 0, system 12, datum 0) must
land on the geographic system 6 with datum 10: the "World" group lists
twelve national grids before the geographic system, and the script checks it.
Every system of a group is offered on every datum of the group, and the
library must transform each such pair (the planning tests walk them all).
"""

GEOGRAPHIC = 6

# Datum number: (German name, English name, default-datum key). Names start
# with the key and a comma, which the dialog uses to find the default datum.
DATUMS = {
    10: ("WGS84, weltweit, Ellipsoid WGS84", "WGS84, worldwide, ellipsoid WGS84"),
    11: ("ETRS89, Europa, Ellipsoid GRS80", "ETRS89, Europe, ellipsoid GRS80"),
    12: ("DHDN, Deutschland (Potsdam), Ellipsoid Bessel 1841", "DHDN, Germany (Potsdam), ellipsoid Bessel 1841"),
    13: ("NAD83, Nordamerika, Ellipsoid GRS80", "NAD83, North America, ellipsoid GRS80"),
    14: ("MGI, Österreich, Ellipsoid Bessel 1841", "MGI, Austria, ellipsoid Bessel 1841"),
    15: ("CH1903+, Schweiz, Ellipsoid Bessel 1841", "CH1903+, Switzerland, ellipsoid Bessel 1841"),
    16: ("CH1903, Schweiz, Ellipsoid Bessel 1841", "CH1903, Switzerland, ellipsoid Bessel 1841"),
    17: ("OSGB36, Großbritannien, Ellipsoid Airy 1830", "OSGB36, Great Britain, ellipsoid Airy 1830"),
    18: ("RGF93, Frankreich, Ellipsoid GRS80", "RGF93, France, ellipsoid GRS80"),
    19: ("Amersfoort, Niederlande, Ellipsoid Bessel 1841", "Amersfoort, Netherlands, ellipsoid Bessel 1841"),
    20: ("SWEREF99, Schweden, Ellipsoid GRS80", "SWEREF99, Sweden, ellipsoid GRS80"),
    21: ("S-JTSK, Tschechien und Slowakei, Ellipsoid Bessel 1841",
         "S-JTSK, Czech Republic and Slovakia, ellipsoid Bessel 1841"),
}

ELLIPSOID = {10: "WGS84", 11: "GRS80", 12: "Bessel 1841", 13: "GRS80", 14: "Bessel 1841", 15: "Bessel 1841",
             16: "Bessel 1841", 17: "Airy 1830", 18: "GRS80", 19: "Bessel 1841", 20: "GRS80", 21: "Bessel 1841"}


def datum_key(number):
    return DATUMS[number][0].split(",")[0]


class System:
    def __init__(self, number, de, en, area, datum, geographic=False):
        self.number, self.de, self.en, self.area, self.datum = number, de, en, area, datum
        self.geographic = geographic


SYSTEMS = {}


def add(system):
    SYSTEMS[system.number] = system


add(System(GEOGRAPHIC, "Geographische Koordinaten (Länge / Breite)", "Geographic coordinates (longitude / latitude)",
           (-180, 180, -90, 90), 10, geographic=True))
for zone in range(1, 61):
    cm = 6 * zone - 183
    west, east = max(-180, cm - 6), min(180, cm + 6)
    add(System(1000 + zone, f"UTM Zone {zone} Nord", f"UTM zone {zone} north", (west, east, 0, 84), 10))
    add(System(1100 + zone, f"UTM Zone {zone} Süd", f"UTM zone {zone} south", (west, east, -80, 0), 10))
for zone in range(2, 6):
    add(System(2000 + zone, f"Gauß-Krüger Zone {zone} (3°-Streifen)", f"Gauss-Krueger zone {zone} (3° strips)",
               (3 * zone - 3, 3 * zone + 3, 47, 56), 12))

NATIONAL = [
    (3001, "British National Grid", "British National Grid", (-9, 3, 49, 62), 17),
    (3002, "Lambert-93 (Frankreich)", "Lambert-93 (France)", (-10, 11, 41, 52), 18),
    (3003, "RD New (Niederlande)", "RD New (Netherlands)", (3, 8, 50, 54), 19),
    (3004, "LV95 (Schweiz)", "LV95 (Switzerland)", (5, 11, 45, 48), 15),
    (3005, "LV03 (Schweiz)", "LV03 (Switzerland)", (5, 11, 45, 48), 16),
    (3006, "Gauß-Krüger M28 (Österreich)", "Gauss-Krueger M28 (Austria)", (9, 12, 46, 50), 14),
    (3007, "Gauß-Krüger M31 (Österreich)", "Gauss-Krueger M31 (Austria)", (11, 15, 46, 50), 14),
    (3008, "Gauß-Krüger M34 (Österreich)", "Gauss-Krueger M34 (Austria)", (14, 18, 46, 50), 14),
    (3009, "Lambert 2008 (Belgien)", "Lambert 2008 (Belgium)", (2, 7, 49, 52), 11),
    (3010, "CS92 (Polen)", "CS92 (Poland)", (14, 25, 49, 56), 11),
    (3011, "SWEREF99 TM (Schweden)", "SWEREF99 TM (Sweden)", (10, 25, 54, 70), 20),
    (3012, "S-JTSK Krovak Ost/Nord (Tschechien, Slowakei)", "S-JTSK Krovak East/North (Czech Republic, Slovakia)",
     (12, 23, 47, 52), 21),
    (3013, "TM35FIN (Finnland)", "TM35FIN (Finland)", (19, 32, 59, 71), 11),
]

# PROJ's Krovak projection inverts only on the Bessel ellipsoid: the system is
# offered on S-JTSK alone, in a group of its own.
KROVAK = 3012
BESSEL_ONLY = {KROVAK}
for number, de, en, area, datum in NATIONAL:
    add(System(number, de, en, area, datum))


def utm_north(first, last):
    return [1000 + z for z in range(first, last + 1)]


def utm_south(first, last):
    return [1100 + z for z in range(first, last + 1)]


GK = [2002, 2003, 2004, 2005]

# (German, English, [(German, English, systems, datums)])
CONTINENTS = [
    ("Afrika", "Africa", [
        ("Alle Länder", "All countries", utm_north(28, 39) + utm_south(28, 39) + [GEOGRAPHIC], [10]),
    ]),
    ("Antarktis", "Antarctica", [
        ("Alle Gebiete", "All regions", [GEOGRAPHIC], [10]),
    ]),
    ("Asien", "Asia", [
        ("Alle Länder", "All countries", utm_north(35, 60) + utm_south(46, 54) + [GEOGRAPHIC], [10]),
    ]),
    ("Australien und Ozeanien", "Australia and Oceania", [
        ("Alle Länder", "All countries", utm_south(49, 60) + utm_south(1, 4) + [GEOGRAPHIC], [10]),
    ]),
    ("Europa", "Europe", [
        ("Alle Länder", "All countries", utm_north(28, 38) + [GEOGRAPHIC], [11, 10]),
        ("Belgien", "Belgium", [3009] + utm_north(31, 31) + [GEOGRAPHIC], [11, 10]),
        ("Deutschland", "Germany", GK + utm_north(31, 33) + [GEOGRAPHIC], [11, 12, 10]),
        ("Finnland", "Finland", [3013] + utm_north(34, 36) + [GEOGRAPHIC], [11, 10]),
        ("Frankreich", "France", [3002] + utm_north(30, 32) + [GEOGRAPHIC], [18, 11, 10]),
        ("Großbritannien", "Great Britain", [3001] + utm_north(29, 31) + [GEOGRAPHIC], [17, 11, 10]),
        ("Niederlande", "Netherlands", [3003] + utm_north(31, 32) + [GEOGRAPHIC], [19, 11, 10]),
        ("Österreich", "Austria", [3006, 3007, 3008] + utm_north(32, 33) + [GEOGRAPHIC], [14, 11, 10]),
        ("Polen", "Poland", [3010] + utm_north(33, 35) + [GEOGRAPHIC], [11, 10]),
        ("Schweden", "Sweden", [3011] + utm_north(32, 35) + [GEOGRAPHIC], [20, 11, 10]),
        ("Schweiz", "Switzerland", [3004, 3005] + utm_north(32, 32) + [GEOGRAPHIC], [15, 16, 11, 10]),
        ("Tschechien und Slowakei", "Czech Republic and Slovakia", utm_north(33, 34) + [GEOGRAPHIC],
         [21, 11, 10]),
        ("Tschechien und Slowakei (S-JTSK Krovak)", "Czech Republic and Slovakia (S-JTSK Krovak)", [KROVAK], [21]),
    ]),
    ("Nordamerika", "North America", [
        ("Alle Länder", "All countries", utm_north(1, 23) + [GEOGRAPHIC], [10, 13]),
        ("Kanada", "Canada", utm_north(7, 22) + [GEOGRAPHIC], [13, 10]),
        ("USA", "USA", utm_north(1, 19) + [GEOGRAPHIC], [13, 10]),
    ]),
    ("Südamerika", "South America", [
        ("Alle Länder", "All countries", utm_north(17, 22) + utm_south(17, 25) + [GEOGRAPHIC], [10]),
    ]),
    ("Welt", "World", [
        ("Alle Systeme", "All systems",
         [n for n, *_ in NATIONAL if n not in BESSEL_ONLY] + [GEOGRAPHIC] + GK + utm_north(1, 60) + utm_south(1, 60),
         sorted(DATUMS)),
    ]),
]

TEXTS = {
    "de": {
        "title": "Koordinatensysteme und Bezugssysteme der Geodäsie-Bibliothek GeoDll32 (Dorv)",
        "note": "Dorv liest diese Datei nur; die Nummern sind die der Bibliothek.",
        "area": "{} bis {} / {} bis {} Grad",
        "area_comment": "Länge West bis Ost / Breite Süd bis Nord",
        "geo_notation": "Länge / Breite in Grad",
        "proj_notation": "Ost / Nord in Metern",
        "datum_comment": "Bezugssystem",
        "system_comment": "Koordinatensystem",
    },
    "en": {
        "title": "Coordinate systems and datums of the geodetic library GeoDll32 (Dorv)",
        "note": "Dorv only reads this file; the numbers are those of the library.",
        "area": "{} to {} / {} to {} degrees",
        "area_comment": "longitude west to east / latitude south to north",
        "geo_notation": "longitude / latitude in degrees",
        "proj_notation": "east / north in metres",
        "datum_comment": "datum",
        "system_comment": "coordinate system",
    },
}


def value(key, text, comment=""):
    return f"{key}\t{text}\t///: {comment}".rstrip()


def build(lang):
    t = TEXTS[lang]
    col = 0 if lang == "de" else 1
    out = [f"// {t['title']}", f"// {t['note']}", ""]
    out.append("<Liste der Koordinatensysteme - Anfang>")
    for number in sorted(SYSTEMS):
        s = SYSTEMS[number]
        out.append(value(str(number), s.de if col == 0 else s.en, t["system_comment"]))
    out.append("<Liste der Koordinatensysteme - Ende>")
    out.append("")
    out.append("<Liste der Bezugssysteme - Anfang>")
    for number in sorted(DATUMS):
        out.append(value(str(number), DATUMS[number][col], t["datum_comment"]))
    out.append("<Liste der Bezugssysteme - Ende>")
    out.append("")
    out.append("<Standardwerte der Koordinatensysteme - Anfang>")
    for number in sorted(SYSTEMS):
        s = SYSTEMS[number]
        out.append(str(number))
        out.append(value("Bereich (L / B):", t["area"].format(*s.area), t["area_comment"]))
        out.append(value("Notation (E / N):", t["geo_notation"] if s.geographic else t["proj_notation"]))
        out.append(value("Standard-BezSys:", datum_key(s.datum)))
        out.append(value("Standard-Ellipsoid:", ELLIPSOID[s.datum]))
    out.append("<Standardwerte der Koordinatensysteme - Ende>")
    out.append("")
    out.append("<Systeme nach Länder - Anfang>")
    for continent in CONTINENTS:
        out.append(value("Kontinent:", continent[col]))
        for country in continent[2]:
            out.append(value("Land:", country[col]))
            out.append("Koordinatensysteme:")
            out.extend(str(n) for n in country[2])
            out.append("Bezugssysteme:")
            out.extend(str(n) for n in country[3])
    out.append("<Systeme nach Länder - Ende>")
    return "\r\n".join(out) + "\r\n"


def check():
    for continent in CONTINENTS:
        for country in continent[2]:
            for n in country[2]:
                assert n in SYSTEMS, n
                # The dialog proposes the system's default datum: the country must offer it.
                assert SYSTEMS[n].datum in country[3], (country[0], n)
            for d in country[3]:
                assert d in DATUMS, d
            if any(n in BESSEL_ONLY for n in country[2]):
                assert all(ELLIPSOID[d] == "Bessel 1841" for d in country[3]), country[0]
    world = CONTINENTS[7][2][0]
    assert world[2][12] == GEOGRAPHIC and world[3][0] == 10, "default indices 7, 0, 12, 0 must give 6 and 10"


def main():
    check()
    for lang, name in (("de", "Koordinatensysteme_Deutsch.lst"), ("en", "Koordinatensysteme_Default.lst")):
        with open(name, "wb") as f:
            f.write(b"\xff\xfe" + build(lang).encode("utf-16-le"))


if __name__ == "__main__":
    main()
