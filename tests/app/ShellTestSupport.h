#pragma once

// Shared helpers of the shell's tests: the German texts the shell shows
// (until the dictionary fills them) and a guard that puts the program-wide
// state back after a test.

#include "app/GlobalDataBlock.h"
#include "app/ViewRuntime.h"
#include "mapview/GraphicWindowState.h"
#include "texts/TextTable.h"

#include <QString>

#include <array>
#include <mutex>

namespace shelltest {

//! The German command texts, entries 441 to 502.
inline const std::array<const char16_t*, 62> kCommandTexts = {
    u"Erstellt ein neues Projekt.|Neu",
    u"Lädt ein bestehendes Projekt.|Laden",
    u"Erstelt einen neuen Abschnitt im Projekt.|Neuer Abschnitt",
    u"Importiert die Daten aus einer Textdatei.|Import",
    u"Exportiert die Daten in eine Textdatei.|Export",
    u"Druckt die ausgewählten Fenster.|Drucken...",
    u"Beendet die Anwendung.|Beenden",
    u"Grundeinstellungen einsetzen bzw. ändern.|Grundeinstellungen",
    u"Koordinatensystem auswählen.|Koordinatensystem",
    u"Meßpunkte bearbeiten.|Meßpunkte",
    u"Kalibrierung.|Kalibrierung",
    u"Schicht wählen.|Schicht wählen",
    u"Schicht bearbeiten.|Schicht bearbeiten",
    u"Geolinien laden bzw. entladen.|Geolinien",
    u"Netzeinstellungen aller beteiligten Maschinen.|DORV-Netz",
    u"Ansicht vergrößern.|Zoom +",
    u"Ansicht verkleinern.|Zoom -",
    u"Zoom Gesamtansicht setzen.|Zoom Gesamtansicht",
    u"Zoom Bereich.|Zoom Bereich",
    u"Zoom Synchron.|Zoom Synchron",
    u"geteilter Bildschirm.|geteilter Bildschirm",
    u"Fenstereinstellungen.|Fenstereinstellungen",
    u"Karte als oberster Layer.|Karte als oberster Layer",
    u"Blendet die Stationsnamen ein oder aus.|Stationnamen einblenden",
    u"Karte importieren.|Karte: Import",
    u"Uhrsprungspunkt der Karte.|Karte: Base",
    u"Karte verschieben.|Karte: Verschieben",
    u"Karte ziehen bzw. dehnen.|Karte: Ziehen",
    u"Karte drehen.|Karte: Drehen",
    u"Karte speichern.|Karte: Speichern unter...",
    u"Geolinie importieren.|Geolinie: Import",
    u"Geolinie verschieben.|Geolinie: Verschieben",
    u"Dreht die geladene Geolinien.|Geolinie: Drehen",
    u"Sonstige Einstellungen der Geolinien.|Geolinie: Eistellungen",
    u"Die gespeicherten Daten wiedergeben.|Replay",
    u"Filter.|Filter",
    u"Distanzmessung.|Distanzmessung",
    u"Punktanalyse.|Punktanalyse",
    u"Sprache.|Sprache",
    u"Einheiten.|Einheiten",
    u"Pfade.|Pfade",
    u"Zeigt Programm-Informationen, Versionsnummer und Copyright an.|Info über DORV PC Software",
    u"Bereit",
    u"Ansichtsauswahl.|Ansichtsauswahl",
    u"Schichtenauswahl.|Schichtenauswahl",
    u"Speichert das aktuelle Projekt auf dem Wechseldatenträger.|Archivieren",
    u"Blendet Menü und Symbolleiste ein bzw. aus.|Menü ein-/ausblenden",
    u"Speichert einen Messpunkt.|Messpunkt",
    u"Zeigt die erforderlichen Arbeitsvorgaben.|Arbeitsvorgaben",
    u"Startet die Messwertenaufnahme.|Start",
    u"Startet den Messwertenempfang.|Online",
    u"Bildrotation jeweils auf 45°.|Bildrotation",
    u"Landkarten laden bzw. entladen.|Landkarten",
    u"Alle Daten im IC-Format exportieren.|IC Export all data",
    u"Daten der Oberfläche im IC-Format exportieren.|IC Export proof data",
    u"Ermöglicht die Verschiebung des Fensterinhaltes.|Verschieben",
    u"Wählt die Suchmode aus.|Suchen",
    u"Abstand zwischen zwei Punkte messen.|Abstand",
    u"Wählt den Bereich zum Schnitt aus.|Schnitt",
    u"Die Fenstergröße manuell ändern.|Zoom",
    u"Ansicht auf die Bildschirmgröße anpassen.|Zoom all",
    u"Position zur Analyse auswählen.|Position",
};

/** Fills the entries the shell's windows and dialogs show with their German texts. */
inline void FillGermanTexts()
{
    AppTexts& t = appTexts();
    std::lock_guard g(t.lock);
    TextTable& c = t.CurrentTexts;
    const std::array<const char16_t*, 8> menu = {u"Datei",         u"Projekt", u"Kommunikation", u"Ansicht",
                                                 u"Planungsdaten", u"Analyse", u"Optionen",      u"?"};
    for (int i = 0; i < 8; ++i)
        c[64 + i] = QString::fromUtf16(menu[static_cast<std::size_t>(i)]);
    for (int k = 0; k < 62; ++k)
        c[441 + k] = QString::fromUtf16(kCommandTexts[static_cast<std::size_t>(k)]);
    const std::array<const char16_t*, 10> gps = {u"kein Empfang", u"GPS",        u"DGPS",       u"GPS Mode 3",
                                                 u"GPS Mode 4",   u"GPS Mode 5", u"GPS Mode 6", u"GPS Mode 7",
                                                 u"GPS Mode 8",   u"GPS Mode 9"};
    for (int i = 0; i < 10; ++i)
        c[30 + i] = QString::fromUtf16(gps[static_cast<std::size_t>(i)]);
    c[78] = QStringLiteral("Schichtenauswahl");
    c[101] = QStringLiteral("OK");
    c[102] = QStringLiteral("Abbrechen");
    c[326] = QStringLiteral("OK");
    c[327] = QStringLiteral("Abbrechen");
    c[426] = QStringLiteral("Sprachenauswahl");
    c[427] = QStringLiteral("Speichern ...");
    c[428] = QStringLiteral("Setzen");
    c[429] = QStringLiteral("Abbrechen");
    c[434] = QStringLiteral("Erweiterte Mode freigeben");
    c[435] = QStringLiteral("Geben Sie bitte das Kennwort ein:");
    c[436] = QStringLiteral("Freigeben");
    const std::array<const char16_t*, 15> units = {u"Einheitenauswahl",
                                                   u"Übernehmen",
                                                   u"Abbrechen",
                                                   u"Länge",
                                                   u"Geschwindigkeit",
                                                   u"Temperatur",
                                                   u"Gewicht",
                                                   u"Kilometer,Meter,Millimeter|km,m,mm",
                                                   u"Meile,Fuß,Zoll|mile,ft,in",
                                                   u"Kilometer pro Stunde|km/h",
                                                   u"Meilen pro Stunde|mph",
                                                   u"Grad Celsius|°C",
                                                   u"Grad Fahrenheit|°F",
                                                   u"Kilogramm|kg",
                                                   u"Pfund|lb"};
    for (int i = 0; i < 15; ++i)
        c[503 + i] = QString::fromUtf16(units[static_cast<std::size_t>(i)]);
    c[551] = QStringLiteral("Ändern");
    c[552] = QStringLiteral("Zoom");
    c[553] = QStringLiteral("Projekt");
    c[555] = QStringLiteral("FZ: Nr. |;Typ");
    c[563] = QStringLiteral("| XQV      |");
}

/** Empties every entry of both tables. */
inline void ClearTexts()
{
    AppTexts& t = appTexts();
    std::lock_guard g(t.lock);
    t.CurrentTexts = TextTable();
    t.DefaultTexts = TextTable();
    t.DictionaryFiles.clear();
}

/** Puts the run-time flags, the project's fields the shell touches and the texts back when it goes. */
class StateGuard
{
public:
    StateGuard() { reset(); }
    ~StateGuard() { reset(); }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

    static void reset()
    {
        ViewRuntime& rt = viewRuntime();
        rt.ExpertMode = 0;
        rt.TestMode = 0;
        rt.BarsShown = 1;
        rt.MouseTool = 0;
        rt.ActiveWindow = 0;
        rt.Online = 0;
        rt.Recording = 0;
        rt.PositionRedrawPending = 0;
        rt.RenderPause = 0;
        rt.GpsQuality = 0;
        GlobalDataBlock& g = globalData();
        {
            std::lock_guard lock(g.RecordStore.Lock);
            g.RecordStore.Records.RemoveAll();
            for (MachineRow& row : g.MachineRows) {
                row.PositionList.RemoveAll();
                row.LastInsertedNode = 0;
                row.NewestRecord = MeasurementRecord{};
            }
        }
        g.SiteFolder.clear();
        g.SectionName.clear();
        g.LayerCount = 0;
        for (LayerEntry& l : g.Layers)
            l.Name.clear();
        for (int s = 0; s < ProjectSettings::SlotCount; ++s)
            g.SettingSlots.setRaw(s, 0);
        g.RecordStore.ReplayActive = 0;
        g.RecordStore.ReplayCursor = 0;
        for (int w = 0; w < 2; ++w) {
            windowState(w).WindowType = 0;
            windowState(w).HistogramKind = 0;
        }
        ClearTexts();
    }
};

} // namespace shelltest
